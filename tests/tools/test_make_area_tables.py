"""Tests of tools/make-area-tables and of the tables it wrote into resources/.

Run from the repository root:
    python3 -m unittest discover -s tests/tools -t .
"""

import contextlib
import csv
import io
import json
import os
import tempfile
import types
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(REPO, "tools", "make-area-tables")
DATA = os.path.join(REPO, "data")
RESOURCES = os.path.join(REPO, "resources")
JMA_CSV = os.path.join(DATA, "jma_AreaForecastLocalE_AreaInformationCity_PointSeismicIntensity.csv")
MUNI_CSV = os.path.join(DATA, "municipalities_with_county.csv")
BOM = b"\xef\xbb\xbf"


def load_tool():
    # The tool is a script without ".py"; load it as a module by hand.
    module = types.ModuleType("make_area_tables")
    module.__file__ = SCRIPT
    with open(SCRIPT, encoding="utf-8") as f:
        exec(compile(f.read(), SCRIPT, "exec"), module.__dict__)
    return module


tool = load_tool()


def run_tool(*args):
    """Run main() with arguments; return (exit status, stderr text)."""
    err = io.StringIO()
    with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
        status = tool.main(list(args))
    return status, err.getvalue()


def read_bytes(*parts):
    with open(os.path.join(*parts), "rb") as f:
        return f.read()


# ------------------------------------------------------------ the resolver
# Written again from the resolver's rules rather than taken from the tool, so
# the committed tables are checked by an independent reading.

def trim(text):
    start, end = 0, len(text)
    while start < end and ord(text[start]) <= 0x20:
        start += 1
    while end > start and ord(text[end - 1]) <= 0x20:
        end -= 1
    return text[start:end]


def take_field(line):
    head, sep, rest = line.partition(",")
    return head, rest


def load_lines(data):
    text = data.decode("utf-8")
    if text.startswith("\ufeff"):
        text = text[1:]
    return text.splitlines()


def load_city_rows(data):
    rows = []
    for line in load_lines(data):
        line = trim(line)
        if line:
            city, rest = take_field(line)
            code, _ = take_field(rest)
            rows.append((city, code))
    return rows


def load_code_rows(data):
    rows = []
    for line in load_lines(data):
        if line:
            name, rest = take_field(line)
            code, _ = take_field(rest)
            rows.append((name, code))
    return rows


def common_length(a, b):
    n = 0
    for x, y in zip(a, b):
        if x != y:
            break
        n += 1
    return n


def scan(city_rows, address):
    """Index of the row the resolver's early-stopping scan picks, or None."""
    best, best_len = None, 0
    for i, (city, _) in enumerate(city_rows):
        length = common_length(city, address)
        if length > best_len:
            best, best_len = i, length
        elif length < best_len:
            break
    return best


def full_search(city_rows, address):
    """The row with the longest common beginning, ties to the first, found
    without relying on the table's order."""
    best, best_len = None, 0
    for i, (city, _) in enumerate(city_rows):
        if city[:1] != address[:1]:
            continue
        length = common_length(city, address)
        if length > best_len:
            best, best_len = i, length
    return best


def resolve(city_rows, code_rows, address):
    """(area name, area code, prefecture, municipality) for an address."""
    if not trim(address):
        return None
    i = scan(city_rows, address)
    if i is None:
        return ("", "", "", "")
    city, code = city_rows[i]
    name = ""
    for n, c in code_rows:
        if c == code:
            name = n
    pref = prefecture(city)
    return (name, code, pref, trim(city[len(pref):]))


def prefecture(city):
    for pref in ("東京都", "北海道", "京都府", "大阪府"):
        if city.startswith(pref):
            return pref
    return city[:city.index("県") + 1] if "県" in city else ""


def read_jma():
    with open(JMA_CSV, encoding="utf-8", newline="") as f:
        return [r for r in csv.reader(f) if r]


def read_munis():
    with open(MUNI_CSV, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))


# ------------------------------------------------------------ order rules

AREA_CODES = [("x", code, "00") for _, entries in tool.AREA_CODE_TABLE for code, _ in entries]

# Small table that keeps every rule; each case below breaks one of them.
GOOD = [
    ("愛知県", "愛知県あま市", "451"),
    ("岐阜県", "岐阜県山県市", "432"),
    ("鹿児島県", "鹿児島県薩摩川内市", "770"),
    ("鹿児島県", "鹿児島県薩摩川内市下甑町", "775"),
    ("長崎県", "長崎県佐世保市", "730"),
    ("長崎県", "長崎県佐世保市宇久町", "737"),
    ("東京都", "東京都新宿区", "350"),
    ("東京都", "東京都新島村", "356"),
    ("東京都", "東京都西多摩郡奥多摩町", "352"),
    ("東京都", "東京都西多摩郡瑞穂町", "351"),
    ("奈良県", "奈良県奈良県全域", "540"),
    ("北海道", "北海道虻田郡", "116"),
    ("京都府", "京都府京都市", "511"),
]


def moved(rows, src, dst):
    rows = list(rows)
    rows.insert(dst, rows.pop(src))
    return rows


def replaced(rows, index, row):
    rows = list(rows)
    rows[index] = row
    return rows


BROKEN = [
    # (what, table, text every matching problem must carry, offending City)
    ("grouping broken inside a block", moved(GOOD, 8, 7), "not one run", "東京都新"),
    ("district rows split up", moved(GOOD, 9, 6), "not one run", "東京都西多摩郡"),
    ("prefecture block split in two", GOOD + [("愛知県", "愛知県豊橋市", "450")], "is split", "愛知県豊橋市"),
    ("prefecture blocks out of order", [GOOD[12]] + GOOD[:12], "stands after", "京都府京都市"),
    ("prefix row after its extension", moved(GOOD, 4, 5), "must stand before", "長崎県佐世保市宇久町"),
    ("split-city row after its sub-row", moved(GOOD, 2, 3), "must stand before", "鹿児島県薩摩川内市下甑町"),
    ("duplicate City", GOOD[:7] + [("東京都", "東京都新宿区", "351")] + GOOD[7:], "duplicate City", "東京都新宿区"),
    ("unknown Code", replaced(GOOD, 6, ("東京都", "東京都新宿区", "999")), "not in the area code table", "東京都新宿区"),
    ("short form that hides the prefecture", replaced(GOOD, 1, ("岐阜県", "岐阜山県市", "432")),
     "must begin with its prefecture", "岐阜山県市"),
    ("Tokyo row without its prefecture", replaced(GOOD, 6, ("東京都", "東京新宿区", "350")),
     "must begin with its prefecture", "東京新宿区"),
    ("row in the wrong prefecture's block", replaced(GOOD, 1, ("岐阜県", "愛知県山県市", "432")),
     "must begin with its prefecture", "愛知県山県市"),
    ("unknown prefecture", replaced(GOOD, 12, ("京都県", "京都県京都市", "511")), "unknown prefecture", "京都県京都市"),
    ("blank inside City", replaced(GOOD, 6, ("東京都", "東京都 新宿区", "350")), "without commas or blanks", "東京都 新宿区"),
    ("comma inside City", replaced(GOOD, 6, ("東京都", "東京都新宿区,1", "350")), "without commas or blanks", "東京都新宿区,1"),
]


class OrderRuleTest(unittest.TestCase):
    def test_good_table_passes(self):
        self.assertEqual(tool.check_area_name_rows(GOOD, AREA_CODES), [])

    def test_each_broken_table_is_refused(self):
        for what, rows, message, city in BROKEN:
            with self.subTest(what):
                problems = tool.check_area_name_rows(rows, AREA_CODES)
                hits = [p for p in problems if message in p]
                self.assertTrue(hits, problems)
                self.assertTrue(any(city in p for p in hits), hits)

    def test_broken_grouping_really_misleads_the_scan(self):
        # Why grouping matters: with 東京都新島村 cut off from 東京都新宿区 the
        # scan stops at the row in between and never sees the exact match.
        rows = [(c, k) for _, c, k in moved(GOOD, 8, 7)]
        self.assertEqual(rows[scan(rows, "東京都新島村")][0], "東京都新宿区")
        self.assertEqual(rows[full_search(rows, "東京都新島村")][0], "東京都新島村")

    def test_prefecture_cut_at_first_ken(self):
        cases = [("岐阜県山県市", "岐阜県"), ("神奈川県横浜市", "神奈川県"), ("東京都新宿区", "東京都"),
                 ("京都府京都市", "京都府"), ("鹿児島県鹿児島市", "鹿児島県"), ("京都市", "")]
        for city, pref in cases:
            with self.subTest(city):
                self.assertEqual(tool.prefecture_of(city), pref)

    def test_area_code_rows_checked(self):
        good = [("石狩地方北部", "100", "10"), ("石狩地方中部", "101", "10")]
        self.assertEqual(tool.check_area_code_rows(good), [])
        cases = [
            ("same code twice", good + [("他", "100", "10")], "share the code"),
            ("same name twice", good + [("石狩地方北部", "102", "10")], "share the name"),
            ("code not three digits", good + [("他", "10", "10")], "bad code"),
            ("comma in name", good + [("他,他", "102", "10")], "bad name"),
        ]
        for what, rows, message in cases:
            with self.subTest(what):
                self.assertTrue(any(message in p for p in tool.check_area_code_rows(rows)))


# ------------------------------------------------------------ building from data

JMA_FIXTURE = [
    # (area, JMA city code, city name, point names)
    ("101", "0110100", "札幌中央区", ["札幌中央区北1条"]),
    ("101", "0110200", "札幌北区", ["札幌北区太平"]),
    ("145", "0123300", "伊達市", ["伊達市梅本町"]),
    ("100", "0130300", "当別町", ["当別町白樺"]),
    ("100", "0130400", "新篠津村", ["新篠津村第４７線"]),
    ("116", "0139500", "ニセコ町", ["ニセコ町富士見"]),
    ("145", "0158400", "洞爺湖町", ["洞爺湖町栄町"]),
    ("350", "1310400", "東京新宿区", ["新宿区西新宿"]),
    ("355", "1336100", "東京大島町", ["大島町元町"]),
    ("540", "2920100", "奈良市", ["奈良市二条大路南"]),
    ("540", "2932200", "山添村", ["山添村大西"]),
    ("730", "4220201", "佐世保市", ["佐世保市八幡町", "佐世保市干尽町"]),
    ("737", "4220202", "佐世保市宇久島", ["佐世保市宇久町"]),
    ("770", "4621501", "薩摩川内市", ["薩摩川内市中郷"]),
    ("775", "4621502", "薩摩川内市甑島",
     ["薩摩川内市下甑町青瀬", "薩摩川内市下甑町手打", "薩摩川内市上甑町", "薩摩川内市里町", "薩摩川内市鹿島町"]),
]

MUNI_FIXTURE = [
    # (code5, pref, county, name, kind, parent)
    ("01100", "北海道", "", "札幌市", "designated_city", ""),
    ("01101", "北海道", "", "札幌市中央区", "designated_city_ward", "01100"),
    ("01102", "北海道", "", "札幌市北区", "designated_city_ward", "01100"),
    ("01233", "北海道", "", "伊達市", "city", ""),
    ("01303", "北海道", "石狩郡", "当別町", "town", ""),
    ("01304", "北海道", "石狩郡", "新篠津村", "village", ""),
    ("01395", "北海道", "虻田郡", "ニセコ町", "town", ""),
    ("01584", "北海道", "虻田郡", "洞爺湖町", "town", ""),
    ("01695", "北海道", "色丹郡", "色丹村", "village", ""),
    ("13104", "東京都", "", "新宿区", "ward", ""),
    ("13361", "東京都", "", "大島町", "town", ""),
    ("29201", "奈良県", "", "奈良市", "city", ""),
    ("29322", "奈良県", "山辺郡", "山添村", "village", ""),
    ("42202", "長崎県", "", "佐世保市", "city", ""),
    ("46215", "鹿児島県", "", "薩摩川内市", "city", ""),
]

# Worked out by hand from the fixture: blocks in the fixed prefecture order,
# code-point order inside a block.
FIXTURE_AREA_NAME = [
    "鹿児島県薩摩川内市,770",
    "鹿児島県薩摩川内市上甑町,775",
    "鹿児島県薩摩川内市下甑町,775",
    "鹿児島県薩摩川内市里町,775",
    "鹿児島県薩摩川内市鹿島町,775",
    "長崎県佐世保市,730",
    "長崎県佐世保市宇久町,737",
    "東京都大島町,355",
    "東京都新宿区,350",
    "奈良県奈良県全域,540",
    "北海道伊達市,145",
    "北海道札幌市,101",
    "北海道石狩郡,100",
    "北海道虻田郡ニセコ町,116",
    "北海道虻田郡洞爺湖町,145",
]

FALLBACK_NAMES = {code: name for _, entries in tool.AREA_CODE_TABLE for code, name in entries}


def write_fixture(directory, jma=JMA_FIXTURE, munis=MUNI_FIXTURE, jma_names=None):
    jma_names = jma_names or {}
    with open(os.path.join(directory, tool.JMA_FILE), "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        for area, code, name, points in jma:
            for n, point in enumerate(points):
                w.writerow([area, jma_names.get(area, FALLBACK_NAMES.get(area, "地域" + area)), "よみ",
                            code, name, "よみ", code[:5] + "%02d" % n, point, "よみ"])
    with open(os.path.join(directory, tool.MUNI_FILE), "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["code6", "code5", "pref", "county", "name", "kana", "kind", "parent_code5", "county_source"])
        for code5, pref, county, name, kind, parent in munis:
            w.writerow([code5 + "0", code5, pref, county, name, "よみ", kind, parent, ""])


def with_area(jma, code, area):
    return [(area if c == code else a, c, n, p) for a, c, n, p in jma]


FAILING_DATA = [
    # (what, jma rows, municipality rows, text of the expected message)
    ("designated city split across areas", with_area(JMA_FIXTURE, "0110200", "102"), MUNI_FIXTURE,
     "designated city 北海道札幌市 lies in several areas"),
    ("Nara not in one area", with_area(JMA_FIXTURE, "2932200", "550"), MUNI_FIXTURE, "奈良県 is not in one area"),
    ("municipality without JMA area", [r for r in JMA_FIXTURE if r[1] != "0123300"], MUNI_FIXTURE,
     "北海道伊達市 (01233) has no JMA area"),
    ("JMA city without municipality", JMA_FIXTURE + [("100", "0130500", "幻町", ["幻町"])], MUNI_FIXTURE,
     "0130500 幻町 matches no municipality"),
    ("JMA area missing from the code list", with_area(JMA_FIXTURE, "0123300", "199"), MUNI_FIXTURE,
     "JMA area 199"),
    ("JMA city in two areas", JMA_FIXTURE + [("146", "0123300", "伊達市", ["伊達市大滝区"])], MUNI_FIXTURE,
     "JMA city 0123300 伊達市 is listed in areas 145 and 146"),
    ("main part of a split city has a town named like an island town",
     [(a, c, n, p + ["薩摩川内市里町南"] if c == "4621501" else p) for a, c, n, p in JMA_FIXTURE], MUNI_FIXTURE,
     "the address 鹿児島県薩摩川内市里町南 resolves to row 4 鹿児島県薩摩川内市里町,775, but JMA puts it in area 770"),
]


class BuildTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.tmp.name, "data")
        self.out = os.path.join(self.tmp.name, "out")
        os.makedirs(self.data)
        os.makedirs(self.out)

    def tearDown(self):
        self.tmp.cleanup()

    def test_fixture_rows_of_every_kind(self):
        write_fixture(self.data)
        status, err = run_tool("--data", self.data, "--out", self.out)
        self.assertEqual(status, 0, err)
        rows = read_bytes(self.out, "AreaName.txt").decode("utf-8-sig").split("\r\n")
        self.assertEqual(rows, FIXTURE_AREA_NAME + [""])

    def test_fixture_place_names_keep_every_municipality(self):
        write_fixture(self.data)
        self.assertEqual(run_tool("--data", self.data, "--out", self.out)[0], 0)
        names = parse_muni_names(read_bytes(self.out, "map", "muni-names.js"))
        self.assertEqual(len(names), len(MUNI_FIXTURE))
        self.assertEqual(names["01695"], "北海道色丹郡色丹村")
        self.assertEqual(names["01101"], "北海道札幌市中央区")
        self.assertEqual(names["01584"], "北海道虻田郡洞爺湖町")

    def test_area_names_from_jma_where_it_has_them(self):
        write_fixture(self.data, jma_names={"145": "胆振地方・西"})
        self.assertEqual(run_tool("--data", self.data, "--out", self.out)[0], 0)
        rows = read_bytes(self.out, "AreaCode.txt").decode("utf-8-sig").split("\r\n")
        self.assertIn("胆振地方・西,145,11", rows)
        self.assertIn("山梨県東部,410,41", rows)

    def test_bad_data_is_refused_and_nothing_written(self):
        for what, jma, munis, message in FAILING_DATA:
            with self.subTest(what):
                write_fixture(self.data, jma, munis)
                status, err = run_tool("--data", self.data, "--out", self.out)
                self.assertEqual(status, 1)
                self.assertIn(message, err)
                self.assertEqual(os.listdir(self.out), [])

    def test_missing_data_is_refused(self):
        status, err = run_tool("--data", self.data, "--out", self.out)
        self.assertEqual(status, 1)
        self.assertIn("cannot read the data", err)
        self.assertEqual(os.listdir(self.out), [])

    def test_sub_area_towns(self):
        part = tool.JmaCity("4621502", "775", "薩摩川内市甑島")
        part.points = ["薩摩川内市下甑町青瀬", "薩摩川内市下甑町手打", "薩摩川内市里町"]
        self.assertEqual(tool.sub_area_towns("薩摩川内市", part), ["下甑町", "里町"])
        # Point names that give no town fall back to the known ones.
        part.points = ["甑島"]
        self.assertEqual(tool.sub_area_towns("薩摩川内市", part), ["上甑町", "下甑町", "里町", "鹿島町"])
        other = tool.JmaCity("9999902", "100", "某市某島")
        other.points = ["某島"]
        self.assertEqual(tool.sub_area_towns("某市", other), [])

    def test_truth_check_catches_a_wrong_code(self):
        rows = [tool.Row(p, c, k, "") for p, c, k in GOOD]
        cases = [("東京都新島村", "356", "a"), ("長崎県佐世保市宇久町平", "737", "b")]
        self.assertEqual(tool.check_truth(rows, cases), [])
        rows[5] = rows[5]._replace(code="730")
        problems = tool.check_truth(rows, cases)
        self.assertEqual(len(problems), 1)
        self.assertIn("長崎県佐世保市宇久町平", problems[0])


# ------------------------------------------------------------ committed files

def parse_muni_names(data):
    text = data.decode("utf-8")
    start = text.index("window.SONDRAVA_MUNI_NAMES = ") + len("window.SONDRAVA_MUNI_NAMES = ")
    end = text.rindex(";")
    return json.loads(text[start:end])


class CommittedFilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.area_name = read_bytes(RESOURCES, "AreaName.txt")
        cls.area_code = read_bytes(RESOURCES, "AreaCode.txt")
        cls.muni_names = read_bytes(RESOURCES, "map", "muni-names.js")
        cls.city_rows = load_city_rows(cls.area_name)
        cls.code_rows = load_code_rows(cls.area_code)

    def test_table_format(self):
        for name, data, fields in (("AreaName", self.area_name, 2), ("AreaCode", self.area_code, 3)):
            with self.subTest(name):
                self.assertTrue(data.startswith(BOM))
                self.assertEqual(data.count(BOM), 1)
                self.assertTrue(data.endswith(b"\r\n"))
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"))
                self.assertEqual(data.count(b"\r"), data.count(b"\r\n"))
                lines = data[len(BOM):].decode("utf-8").split("\r\n")
                self.assertEqual(lines[-1], "")
                for line in lines[:-1]:
                    parts = line.split(",")
                    self.assertEqual(len(parts), fields, line)
                    for part in parts:
                        self.assertTrue(part and part == trim(part) and "\u3000" not in part, line)

    def test_area_code_table(self):
        self.assertEqual(len(self.code_rows), 189)
        lines = self.area_code.decode("utf-8-sig").split("\r\n")
        self.assertEqual(lines[0], "石狩地方北部,100,10")
        self.assertEqual([l.split(",")[1:] for l in lines[-7:-1]],
                         [[c, "91"] for c in ("354", "355", "356", "357", "358", "359")])
        self.assertEqual(len({c for _, c in self.code_rows}), 189)
        self.assertEqual(len({n for n, _ in self.code_rows}), 189)
        jma_names = {r[0]: r[1] for r in read_jma()}
        names = dict((c, n) for n, c in self.code_rows)
        for code, name in jma_names.items():
            self.assertEqual(names.get(code), name, code)
        self.assertEqual(names["410"], "山梨県東部")
        self.assertNotIn("410", jma_names)
        used = {c for _, c in self.city_rows}
        self.assertLessEqual(used, set(names))
        self.assertNotIn("410", used)

    def test_area_name_order(self):
        self.assertEqual(self.city_rows[0], ("愛知県あま市", "451"))
        blocks = []
        for city, _ in self.city_rows:
            if not blocks or blocks[-1] != prefecture(city):
                blocks.append(prefecture(city))
        self.assertEqual(blocks, list(tool.PREFECTURE_ORDER))
        rows = [(prefecture(city), city, code) for city, code in self.city_rows]
        self.assertEqual(tool.check_area_name_rows(rows, [(n, c, "") for n, c in self.code_rows]), [])

    def test_regenerated_files_are_identical(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            self.assertEqual(run_tool("--data", DATA, "--out", a)[0], 0)
            self.assertEqual(run_tool("--data", DATA, "--out", b)[0], 0)
            for rel in (("AreaName.txt",), ("AreaCode.txt",), ("map", "muni-names.js")):
                with self.subTest(os.path.join(*rel)):
                    self.assertEqual(read_bytes(a, *rel), read_bytes(b, *rel))
                    self.assertEqual(read_bytes(a, *rel), read_bytes(RESOURCES, *rel),
                                     "resources/ is stale: run tools/make-area-tables")

    def test_muni_names(self):
        self.assertFalse(self.muni_names.startswith(BOM))
        names = parse_muni_names(self.muni_names)
        munis = read_munis()
        self.assertEqual(names, {m["code5"]: m["pref"] + m["county"] + m["name"] for m in munis})
        for code, name in (("01101", "北海道札幌市中央区"), ("13104", "東京都新宿区"),
                           ("13308", "東京都西多摩郡奥多摩町"), ("01700", "北海道蘂取郡蘂取村")):
            with self.subTest(code):
                self.assertEqual(names[code], name)


class ResolveTest(unittest.TestCase):
    """Every JMA municipality, looked up by its full name through the
    resolver's early-stopping scan, lands in its JMA area."""

    @classmethod
    def setUpClass(cls):
        cls.city_rows = load_city_rows(read_bytes(RESOURCES, "AreaName.txt"))
        cls.code_rows = load_code_rows(read_bytes(RESOURCES, "AreaCode.txt"))
        munis = {m["code5"]: m for m in read_munis()}
        jma = read_jma()
        codes = {}
        for r in jma:
            codes.setdefault(r[3], (r[0], r[1], []))[2].append(r[7])
        cls.cases = []
        for code, (area, area_name, points) in codes.items():
            m = munis[code[:5]]
            if code.endswith("00"):
                # Ward names carry their city ("札幌市中央区").
                cls.cases.append((m["pref"] + m["county"] + m["name"], area, area_name))
            else:
                # A city JMA splits: every point of each part, and the bare
                # city name for the main part.
                if code.endswith("01"):
                    cls.cases.append((m["pref"] + m["name"], area, area_name))
                for p in points:
                    cls.cases.append((m["pref"] + p, area, area_name))
        cls.jma_code_count = len(codes)

    def test_every_jma_municipality(self):
        self.assertGreater(self.jma_code_count, 1800)
        wrong = []
        for address, area, area_name in self.cases:
            got = resolve(self.city_rows, self.code_rows, address)
            if got[:2] != (area_name, area):
                wrong.append((address, area, got))
        self.assertEqual(wrong, [])

    def test_early_stop_finds_the_longest_match(self):
        # The scan must agree with a search that ignores the order, for the
        # municipality addresses and for every row with a street appended.
        addresses = [a for a, _, _ in self.cases] + [c + "１丁目" for c, _ in self.city_rows]
        for address in addresses:
            self.assertEqual(scan(self.city_rows, address), full_search(self.city_rows, address), address)

    def test_examples(self):
        cases = [
            ("東京都新宿区西新宿", ("東京都２３区", "350", "東京都", "新宿区")),
            ("北海道札幌市中央区", ("石狩地方中部", "101", "北海道", "札幌市")),
            ("大阪府大阪市北区", ("大阪府北部", "520", "大阪府", "大阪市")),
            ("奈良県奈良市二条大路南", ("奈良県", "540", "奈良県", "奈良県全域")),
            ("鹿児島県薩摩川内市上甑町中甑", ("鹿児島県甑島", "775", "鹿児島県", "薩摩川内市上甑町")),
            ("鹿児島県薩摩川内市中郷", ("鹿児島県薩摩", "770", "鹿児島県", "薩摩川内市")),
            ("長崎県佐世保市宇久町平", ("長崎県五島", "737", "長崎県", "佐世保市宇久町")),
            ("東京都西多摩郡", ("東京都多摩西部", "352", "東京都", "西多摩郡奥多摩町")),
            ("岐阜県山県市高富", ("岐阜県美濃中西部", "432", "岐阜県", "山県市")),
            ("北海道網走郡美幌町", ("網走地方", "140", "北海道", "網走郡")),
            (" 東京都新宿区", ("", "", "", "")),
            ("Tokyo", ("", "", "", "")),
        ]
        for address, want in cases:
            with self.subTest(address):
                self.assertEqual(resolve(self.city_rows, self.code_rows, address), want)

    def test_northern_territories_have_no_row(self):
        for name in ("北海道色丹郡", "北海道国後郡", "北海道択捉郡", "北海道紗那郡", "北海道蘂取郡"):
            with self.subTest(name):
                self.assertFalse(any(c.startswith(name) for c, _ in self.city_rows))


if __name__ == "__main__":
    unittest.main()

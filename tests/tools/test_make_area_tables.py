"""Tests of tools/make-area-tables and of the tables it wrote into core/area/tables/ and
app/resources/map/.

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
TABLES = os.path.join(REPO, "core", "area", "tables")
MAP_PAGE = os.path.join(REPO, "app", "resources")  # holds map/muni-names.js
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


def load_form_rows(data):
    return load_city_rows(data)


def load_code_rows(data):
    rows = []
    for line in load_lines(data):
        if line:
            name, rest = take_field(line)
            code, _ = take_field(rest)
            rows.append((name, code))
    return rows


class Keys:
    """The texts an address must begin with in whole: every row's City and
    every form, each standing for its row (the first of equal texts)."""

    def __init__(self, city_rows, form_rows):
        row_of = {}
        for i, (city, _) in enumerate(city_rows):
            row_of.setdefault(city, i)
        self.by_first = {}
        for text, row in [(city, i) for i, (city, _) in enumerate(city_rows)] + \
                         [(form, row_of[city]) for form, city in form_rows if city in row_of]:
            if text:
                self.by_first.setdefault(text[0], []).append((text, row))

    def row(self, address):
        """The row of the longest text the address begins with, or None."""
        best, best_len = None, 0
        for text, row in self.by_first.get(address[:1], ()):
            if len(text) > best_len and address.startswith(text):
                best, best_len = row, len(text)
        return best


def resolve(city_rows, keys, code_rows, address):
    """(area name, area code, prefecture, municipality) for an address."""
    if not trim(address):
        return None
    i = keys.row(address)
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


SHARED_CASES = os.path.join(REPO, "tests", "resolver", "addresses.tsv")


def read_shared_cases():
    """(address, (area name, code, prefecture, municipality)) of the case table
    the program's resolver tests read too."""
    with open(SHARED_CASES, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]
    return [(fields[0], tuple(fields[1:])) for fields in (line.split("\t") for line in lines)]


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

# Another source's spellings: a Tokyo island town after its island, a variant
# character with the district written.
WRITTEN_FIXTURE = [("13361", "大島大島町"), ("01303", "石狩郡當別町")]

# Worked out by hand: each town also without its district, the other
# spellings, Nara's row for the whole prefecture; in UTF-16 order. Forms that
# their row's City begins (北海道石狩郡當別町) are left out.
FIXTURE_AREA_FORM = [
    "北海道ニセコ町,北海道虻田郡ニセコ町",
    "北海道当別町,北海道石狩郡",
    "北海道新篠津村,北海道石狩郡",
    "北海道洞爺湖町,北海道虻田郡洞爺湖町",
    "北海道當別町,北海道石狩郡",
    "奈良県,奈良県奈良県全域",
    "東京都大島大島町,東京都大島町",
]

FALLBACK_NAMES = {code: name for _, entries in tool.AREA_CODE_TABLE for code, name in entries}


def write_fixture(directory, jma=JMA_FIXTURE, munis=MUNI_FIXTURE, jma_names=None, written=WRITTEN_FIXTURE):
    jma_names = jma_names or {}
    with open(os.path.join(directory, tool.WRITTEN_FILE), "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["code5", "written", "source"])
        for code5, text in written:
            w.writerow([code5, text, "fixture"])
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
    # (what, jma rows, municipality rows, text of the expected message[, written forms])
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
    ("a form of one municipality begins another's of another area", JMA_FIXTURE, MUNI_FIXTURE,
     "東京都大島町 (row 東京都大島町, area 355) begins 東京都大島町新宿区 (row 東京都新宿区, area 350)",
     WRITTEN_FIXTURE + [("13104", "大島町新宿区")]),
    ("written form of no municipality", JMA_FIXTURE, MUNI_FIXTURE, "bad written form",
     WRITTEN_FIXTURE + [("99999", "幻町")]),
    ("written form with a comma", JMA_FIXTURE, MUNI_FIXTURE, "bad written form",
     WRITTEN_FIXTURE + [("13361", "大島,町")]),
]


class FixtureFoldersTest(unittest.TestCase):
    """A fresh data folder for a fixture and an empty output folder per test."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.tmp.name, "data")
        self.out = os.path.join(self.tmp.name, "out")
        os.makedirs(self.data)
        os.makedirs(self.out)

    def tearDown(self):
        self.tmp.cleanup()


class BuildTest(FixtureFoldersTest):

    def test_fixture_rows_of_every_kind(self):
        write_fixture(self.data)
        status, err = run_tool("--data", self.data, "--out", self.out)
        self.assertEqual(status, 0, err)
        rows = read_bytes(self.out, "AreaName.txt").decode("utf-8-sig").split("\r\n")
        self.assertEqual(rows, FIXTURE_AREA_NAME + [""])
        forms = read_bytes(self.out, "AreaForm.txt").decode("utf-8-sig").split("\r\n")
        self.assertEqual(forms, FIXTURE_AREA_FORM + [""])

    def test_form_that_two_municipalities_share_is_left_out(self):
        # A second ニセコ町 in another district, without a JMA area: written
        # without its district the name tells neither apart.
        munis = MUNI_FIXTURE + [("01696", "北海道", "国後郡", "ニセコ町", "village", "")]
        write_fixture(self.data, munis=munis)
        status, err = run_tool("--data", self.data, "--out", self.out)
        self.assertEqual(status, 0, err)
        forms = read_bytes(self.out, "AreaForm.txt").decode("utf-8-sig").split("\r\n")
        self.assertEqual(forms, [f for f in FIXTURE_AREA_FORM if not f.startswith("北海道ニセコ町,")] + [""])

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
        for what, jma, munis, message, *written in FAILING_DATA:
            with self.subTest(what):
                write_fixture(self.data, jma, munis, written=written[0] if written else WRITTEN_FIXTURE)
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
        forms = [("東京都奥多摩町", "東京都西多摩郡奥多摩町")]
        cases = [("東京都新島村", "356", "a"), ("長崎県佐世保市宇久町平", "737", "b"),
                 ("東京都奥多摩町氷川", "352", "c"), ("東京都西多摩郡", None, "d")]
        self.assertEqual(tool.check_truth(rows, forms, cases), [])
        rows[5] = rows[5]._replace(code="730")
        problems = tool.check_truth(rows, forms, cases)
        self.assertEqual(len(problems), 1)
        self.assertIn("長崎県佐世保市宇久町平", problems[0])
        # Without the form the town written without its district has no area.
        problems = tool.check_truth(rows, [], cases)
        self.assertTrue(any("東京都奥多摩町氷川" in p and "no row" in p for p in problems), problems)

    def test_forms_of_a_municipality(self):
        cases = [
            (("01303", "北海道", "石狩郡", "当別町", "town", ""), {}, ["北海道石狩郡当別町", "北海道当別町"]),
            (("13381", "東京都", "", "三宅村", "village", ""), {"13381": ["三宅島三宅村"]},
             ["東京都三宅村", "東京都三宅島三宅村"]),
            (("39405", "高知県", "高岡郡", "梼原町", "town", ""), {"39405": ["高岡郡檮原町"]},
             ["高知県高岡郡梼原町", "高知県梼原町", "高知県高岡郡檮原町", "高知県檮原町"]),
            (("14207", "神奈川県", "", "茅ヶ崎市", "city", ""), {}, ["神奈川県茅ケ崎市", "神奈川県茅ヶ崎市"]),
            # ケ between kanji only: katakana words keep theirs.
            (("99999", "北海道", "", "ケセケ町", "town", ""), {}, ["北海道ケセケ町"]),
        ]
        for fields, written, want in cases:
            with self.subTest(fields[3]):
                self.assertEqual(tool.municipality_forms(tool.Municipality(*fields), written), want)


# ------------------------------------------------------------ committed files

def parse_muni_names(data):
    text = data.decode("utf-8")
    start = text.index("window.SONDRAVA_MUNI_NAMES = ") + len("window.SONDRAVA_MUNI_NAMES = ")
    end = text.rindex(";")
    return json.loads(text[start:end])


class CommittedFilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.area_name = read_bytes(TABLES, "AreaName.txt")
        cls.area_code = read_bytes(TABLES, "AreaCode.txt")
        cls.area_form = read_bytes(TABLES, "AreaForm.txt")
        cls.muni_names = read_bytes(MAP_PAGE, "map", "muni-names.js")
        cls.city_rows = load_city_rows(cls.area_name)
        cls.code_rows = load_code_rows(cls.area_code)

    def test_table_format(self):
        for name, data, fields in (("AreaName", self.area_name, 2), ("AreaCode", self.area_code, 3),
                                   ("AreaForm", self.area_form, 2)):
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

    def test_area_form_table(self):
        forms = load_form_rows(self.area_form)
        cities = {c for c, _ in self.city_rows}
        self.assertGreater(len(forms), 800)
        self.assertEqual([f for f, _ in forms], sorted((f for f, _ in forms), key=tool.utf16_order))
        self.assertEqual(len({f for f, _ in forms}), len(forms))
        for form, city in forms:
            with self.subTest(form):
                self.assertIn(city, cities)
                self.assertNotIn(form, cities)
                self.assertEqual(prefecture(form), prefecture(city))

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
            for rel in (("AreaName.txt",), ("AreaCode.txt",), ("AreaForm.txt",), ("map", "muni-names.js")):
                with self.subTest(os.path.join(*rel)):
                    self.assertEqual(read_bytes(a, *rel), read_bytes(b, *rel))
                    committed = MAP_PAGE if rel[0] == "map" else TABLES
                    self.assertEqual(read_bytes(a, *rel), read_bytes(committed, *rel),
                                     "the committed tables are stale: run tools/make-area-tables")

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
    """Every JMA municipality, looked up by its full name and without its
    district, lands in its JMA area; the generator resolves as the program."""

    @classmethod
    def setUpClass(cls):
        cls.city_rows = load_city_rows(read_bytes(TABLES, "AreaName.txt"))
        cls.form_rows = load_form_rows(read_bytes(TABLES, "AreaForm.txt"))
        cls.code_rows = load_code_rows(read_bytes(TABLES, "AreaCode.txt"))
        cls.keys = Keys(cls.city_rows, cls.form_rows)
        munis = {m["code5"]: m for m in read_munis()}
        # Without its district a name may be another municipality's too (北海道泊村).
        written = {}
        for m in munis.values():
            for address in {m["pref"] + m["county"] + m["name"], m["pref"] + m["name"]}:
                written.setdefault(address, set()).add(m["code5"])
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
                if m["county"] and len(written[m["pref"] + m["name"]]) == 1:
                    cls.cases.append((m["pref"] + m["name"], area, area_name))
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
        self.assertGreater(len(self.cases), 2500)
        wrong = []
        for address, area, area_name in self.cases:
            got = resolve(self.city_rows, self.keys, self.code_rows, address)
            if got[:2] != (area_name, area):
                wrong.append((address, area, got))
        self.assertEqual(wrong, [])

    def test_generator_resolves_as_the_program(self):
        # The generator checks its tables with its own resolve(); it must pick
        # the row this reading of the program's rule picks, for whole names,
        # names with a town after them and names cut short.
        rows = [(prefecture(city), city, code) for city, code in self.city_rows]
        keys = tool.key_table(rows, self.form_rows)
        texts = [c for c, _ in self.city_rows] + [f for f, _ in self.form_rows]
        addresses = [a for a, _, _ in self.cases] + [a for a, _ in read_shared_cases()]
        addresses += [t + "１丁目" for t in texts] + [t[:-1] for t in texts]
        for address in addresses:
            self.assertEqual(tool.resolve(keys, address), self.keys.row(address), address)

    def test_shared_cases(self):
        rows = [(prefecture(city), city, code) for city, code in self.city_rows]
        keys = tool.key_table(rows, self.form_rows)
        cases = read_shared_cases()
        self.assertGreater(len(cases), 50)
        for address, want in cases:
            with self.subTest(address):
                self.assertEqual(resolve(self.city_rows, self.keys, self.code_rows, address), want)
                i = tool.resolve(keys, address)
                self.assertEqual(rows[i][2] if i is not None else "", want[1])

    def test_examples(self):
        cases = [
            ("東京都新宿区西新宿", ("東京都２３区", "350", "東京都", "新宿区")),
            ("北海道札幌市中央区", ("石狩地方中部", "101", "北海道", "札幌市")),
            ("大阪府大阪市北区", ("大阪府北部", "520", "大阪府", "大阪市")),
            ("奈良県奈良市二条大路南", ("奈良県", "540", "奈良県", "奈良県全域")),
            ("鹿児島県薩摩川内市上甑町中甑", ("鹿児島県甑島", "775", "鹿児島県", "薩摩川内市上甑町")),
            ("鹿児島県薩摩川内市中郷", ("鹿児島県薩摩", "770", "鹿児島県", "薩摩川内市")),
            ("長崎県佐世保市宇久町平", ("長崎県五島", "737", "長崎県", "佐世保市宇久町")),
            ("東京都西多摩郡", ("", "", "", "")),
            ("岐阜県山県市高富", ("岐阜県美濃中西部", "432", "岐阜県", "山県市")),
            ("北海道網走郡美幌町", ("網走地方", "140", "北海道", "網走郡")),
            (" 東京都新宿区", ("", "", "", "")),
            ("Tokyo", ("", "", "", "")),
        ]
        for address, want in cases:
            with self.subTest(address):
                self.assertEqual(resolve(self.city_rows, self.keys, self.code_rows, address), want)

    def test_northern_territories_have_no_row(self):
        for name in ("北海道色丹郡", "北海道国後郡", "北海道択捉郡", "北海道紗那郡", "北海道蘂取郡"):
            with self.subTest(name):
                self.assertFalse(any(c.startswith(name) for c, _ in self.city_rows))


if __name__ == "__main__":
    unittest.main()

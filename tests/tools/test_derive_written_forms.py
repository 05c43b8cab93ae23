"""Tests of tools/derive-written-forms on small dictionaries in the SKK format."""

import contextlib
import csv
import io
import os
import tempfile
import types
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(REPO, "tools", "derive-written-forms")


def load_tool():
    module = types.ModuleType("derive_written_forms")
    module.__file__ = SCRIPT
    with open(SCRIPT, encoding="utf-8") as f:
        exec(compile(f.read(), SCRIPT, "exec"), module.__dict__)
    return module


tool = load_tool()

MUNICIPALITIES = [
    # code5, pref, county, name, kind
    ("13381", "東京都", "", "三宅村", "village"),
    ("13104", "東京都", "", "新宿区", "ward"),
    ("39405", "高知県", "高岡郡", "梼原町", "town"),
    ("04302", "宮城県", "刈田郡", "七ヶ宿町", "town"),
    ("24204", "三重県", "", "松阪市", "city"),
    ("08208", "茨城県", "", "龍ケ崎市", "city"),
    ("13307", "東京都", "西多摩郡", "檜原村", "village"),
]

READINGS = {"08208": "りゅうがさきし", "13307": "ひのはらむら", "24204": "まつさかし"}

ZIPCODE = [
    "1001100 /東京都三宅島三宅村/",
    "1001101 /東京都三宅島三宅村神着/東京都三宅島三宅村伊豆/",
    "1600023 /東京都新宿区西新宿/",
    "7850600 /高知県高岡郡檮原町/",
    "9890900 /宮城県刈田郡七ヶ宿町/",
    # Written like the list: nothing to note.
    "5150000 /三重県松阪市/",
]
ITAIJI = ["梼 /檮/", "檮 /梼/", "ヶ /が/カ/ケ/", "坂 /阪/", "竜 /龍;<人名用漢字>/", "桧 /檜/"]
GEO = [
    "りゅうがさき /龍ケ崎/竜ケ崎/",
    # The list's spelling is not among these: they may be other places.
    "ひのはら /桧原/日野原/",
    # Of the other spellings only those in variant characters count (坂/阪, not 末/松).
    "まつさか /松阪/松坂/末坂/",
]
JMA_CITIES = [["3940500", "高知県檮原町"] + [""] * 17, ["0430200", "宮城県七ヶ宿町"] + [""] * 17]
GSI = [("4302", "宮城県", "七ケ宿町"), ("13381", "東京都", "三宅村")]


def write_lines(path, lines):
    with open(path, "w", encoding=tool.SKK_ENCODING) as f:
        f.write(";; okuri-nasi entries.\n" + "".join(line + "\n" for line in lines))


class DeriveTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.skk = os.path.join(self.tmp.name, "skk")
        self.data = os.path.join(self.tmp.name, "data")
        os.makedirs(self.skk)
        os.makedirs(self.data)
        write_lines(os.path.join(self.skk, "SKK-JISYO.zipcode"), ZIPCODE)
        write_lines(os.path.join(self.skk, "SKK-JISYO.itaiji"), ITAIJI)
        write_lines(os.path.join(self.skk, "SKK-JISYO.geo"), GEO)
        with open(os.path.join(self.data, "municipalities_with_county.csv"), "w", encoding="utf-8", newline="") as f:
            w = csv.writer(f, lineterminator="\n")
            w.writerow(["code6", "code5", "pref", "county", "name", "kana", "kind", "parent_code5", "county_source"])
            for code5, pref, county, name, kind in MUNICIPALITIES:
                w.writerow([code5 + "0", code5, pref, county, name, READINGS.get(code5, "よみ"), kind, "", ""])
        with open(os.path.join(self.data, "jma_AreaInformationCity.csv"), "w", encoding="utf-8", newline="") as f:
            csv.writer(f, lineterminator="\n").writerows(JMA_CITIES)
        with open(os.path.join(self.data, "gsi_muni.csv"), "w", encoding="utf-8", newline="") as f:
            w = csv.writer(f, lineterminator="\n")
            w.writerow(["muniCd_key", "pref_code", "pref", "muniCd", "name"])
            for code, pref, name in GSI:
                w.writerow([code, code[:-3], pref, code, name])

    def tearDown(self):
        self.tmp.cleanup()

    def test_written_forms_of_each_source(self):
        with contextlib.redirect_stdout(io.StringIO()):
            self.assertEqual(tool.main(["--skk", self.skk, "--data", self.data]), 0)
        with open(os.path.join(self.data, tool.OUT_FILE), encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows, [
            ["code5", "written", "source"],
            ["04302", "刈田郡七ケ宿町", "gsi"],
            ["08208", "竜ケ崎市", "skk-geo"],
            ["13381", "三宅島三宅村", "japan-post"],
            ["24204", "松坂市", "skk-geo"],
            ["39405", "高岡郡檮原町", "japan-post jma"],
        ])

    def test_variants_join_only_listed_characters(self):
        fold = tool.variant_fold(self.skk)
        self.assertEqual(fold("檮原町"), fold("梼原町"))
        self.assertEqual(fold("七ケ宿町"), fold("七ヶ宿町"))
        # Kana readings in the variant dictionary join nothing.
        self.assertNotEqual(fold("七が宿町"), fold("七ヶ宿町"))


if __name__ == "__main__":
    unittest.main()

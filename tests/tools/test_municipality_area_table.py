"""Tests of the municipal-code table that tools/make-area-tables writes for point lookups
(core/area/tables/MunicipalityArea.txt).

Run from the repository root:
    python3 -m unittest discover -s tests/tools -t .
"""

import csv
import os
import unittest
from unittest import mock

from tests.tools.test_make_area_tables import (
    BOM, JMA_CSV, JMA_FIXTURE, MAP_PAGE, MUNI_FIXTURE, TABLES, FixtureFoldersTest, parse_muni_names, read_bytes,
    run_tool, tool, write_fixture)


def table_rows(data):
    """The rows of the table as the program reads them: UTF-8 after a byte order mark,
    CR LF line ends, five comma-separated fields."""
    assert data.startswith(BOM), "no byte order mark"
    text = data[len(BOM):].decode("utf-8")
    assert text.endswith("\r\n"), "last line not ended by CR LF"
    return [line.split(",") for line in text[:-2].split("\r\n")]


def area_of(rows, code5, town_text):
    """Written again from the program's rule rather than taken from the tool: the row
    of the code whose town begins the reverse geocoder's town text, else the code's row
    without a town."""
    candidates = [r for r in rows if r[0] == code5]
    for r in candidates:
        if r[1] and town_text.startswith(r[1]):
            return r
    whole = [r for r in candidates if not r[1]]
    return whole[0] if whole else None


# Worked out by hand from the generator tests' fixture: code order, the district with
# the name, a designated city whose wards share an area, the island towns of the two
# split cities, the Northern-Territories village without an area.
FIXTURE_ROWS = [
    "01100,,101,北海道,札幌市",
    "01101,,101,北海道,札幌市中央区",
    "01102,,101,北海道,札幌市北区",
    "01233,,145,北海道,伊達市",
    "01303,,100,北海道,石狩郡当別町",
    "01304,,100,北海道,石狩郡新篠津村",
    "01395,,116,北海道,虻田郡ニセコ町",
    "01584,,145,北海道,虻田郡洞爺湖町",
    "01695,,,北海道,色丹郡色丹村",
    "13104,,350,東京都,新宿区",
    "13361,,355,東京都,大島町",
    "29201,,540,奈良県,奈良市",
    "29322,,540,奈良県,山辺郡山添村",
    "42202,,730,長崎県,佐世保市",
    "42202,宇久町,737,長崎県,佐世保市",
    "46215,,770,鹿児島県,薩摩川内市",
    "46215,下甑町,775,鹿児島県,薩摩川内市",
    "46215,上甑町,775,鹿児島県,薩摩川内市",
    "46215,里町,775,鹿児島県,薩摩川内市",
    "46215,鹿島町,775,鹿児島県,薩摩川内市",
]


class GeneratedFromFixtureTest(FixtureFoldersTest):

    def test_rows_of_every_kind(self):
        write_fixture(self.data)
        status, err = run_tool("--data", self.data, "--out", self.out)
        self.assertEqual(status, 0, err)
        rows = table_rows(read_bytes(self.out, tool.MUNICIPALITY_AREA_FILE))
        self.assertEqual([",".join(r) for r in rows], FIXTURE_ROWS)

    def test_a_table_missing_a_code_is_refused_and_nothing_written(self):
        build = tool.build_municipality_area_rows
        cases = [
            ("a municipality dropped", lambda rows: [r for r in rows if r.code5 != "13104"],
             "JMA city 1310400 東京新宿区"),
            ("an island town dropped", lambda rows: [r for r in rows if r.town != "上甑町"],
             "JMA city 4621502 薩摩川内市甑島 (上甑町)"),
            ("a wrong area", lambda rows: [r._replace(code="351") if r.code5 == "13361" else r for r in rows],
             "JMA city 1336100 東京大島町"),
            ("an area outside the code table", lambda rows: rows + [tool.MuniArea("99999", "", "999", "某県", "某市")],
             "area code 999 is not in the area code table"),
            ("a code twice", lambda rows: rows + [rows[0]], "municipality 01100 appears twice"),
        ]
        write_fixture(self.data)
        for what, damage, message in cases:
            with self.subTest(what), mock.patch.object(
                    tool, "build_municipality_area_rows", lambda munis, jma: damage(build(munis, jma))):
                status, err = run_tool("--data", self.data, "--out", self.out)
                self.assertEqual(status, 1)
                self.assertIn(message, err)
                self.assertEqual(os.listdir(self.out), [])

    def test_old_gsi_codes_get_the_rows_of_their_municipality(self):
        write_fixture(self.data)
        with open(os.path.join(self.data, tool.GSI_MUNI_FILE), "w", encoding="utf-8", newline="") as f:
            f.write("muniCd_key,pref_code,pref,muniCd,name\n"
                    "1101,1,北海道,1101,札幌市　中央区\n"
                    "1299,1,北海道,1299,伊達市\n")
        status, err = run_tool("--data", self.data, "--out", self.out)
        self.assertEqual(status, 0, err)
        rows = [",".join(r) for r in table_rows(read_bytes(self.out, tool.MUNICIPALITY_AREA_FILE))]
        self.assertEqual(rows, FIXTURE_ROWS[:4] + ["01299,,145,北海道,伊達市"] + FIXTURE_ROWS[4:])

    def test_an_old_gsi_code_of_no_known_municipality_is_refused(self):
        write_fixture(self.data)
        with open(os.path.join(self.data, tool.GSI_MUNI_FILE), "w", encoding="utf-8", newline="") as f:
            f.write("muniCd_key,pref_code,pref,muniCd,name\n4423,4,宮城県,4423,富谷市\n")
        status, err = run_tool("--data", self.data, "--out", self.out)
        self.assertEqual(status, 1)
        self.assertIn("GSI code 04423 宮城県富谷市 names 0 current municipalities", err)
        self.assertEqual(os.listdir(self.out), [])

    def test_the_split_city_rule_needs_the_whole_town_name(self):
        rows = [tool.MuniArea(*r.split(",")) for r in FIXTURE_ROWS]
        cases = [("宇久町平", "737"), ("宇久", "730"), ("八幡町", "730"), ("", "730")]
        for town, code in cases:
            with self.subTest(town):
                self.assertEqual(tool.municipality_area(rows, "42202", town).code, code)
        self.assertIsNone(tool.municipality_area(rows, "99999", ""))


class CommittedTableTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows = table_rows(read_bytes(TABLES, tool.MUNICIPALITY_AREA_FILE))

    def test_every_jma_municipality_code_gives_its_area(self):
        with open(JMA_CSV, encoding="utf-8", newline="") as f:
            jma = [r for r in csv.reader(f) if r]
        names = {r[0]: r[4] for r in self.rows}
        checked = 0
        for area, _, _, code, _, _, _, point, _ in jma:
            town = ""
            if not code.endswith("01"):
                # The parts JMA cuts off a city: the observation point names the town.
                town = point[len(names[code[:5]]):] if point.startswith(names.get(code[:5], "\0")) else ""
            with self.subTest(code=code, point=point):
                row = area_of(self.rows, code[:5], town)
                self.assertIsNotNone(row)
                self.assertEqual(row[2], area)
                checked += 1
        self.assertGreater(checked, 4000)

    def test_split_cities_by_their_towns(self):
        cases = [("42202", "宇久町平", "737"), ("42202", "八幡町", "730"),
                 ("46215", "上甑町中甑", "775"), ("46215", "下甑町手打", "775"), ("46215", "里町里", "775"),
                 ("46215", "鹿島町藺牟田", "775"), ("46215", "上川内町", "770"), ("46215", "中郷", "770")]
        for code5, town, area in cases:
            with self.subTest(town):
                self.assertEqual(area_of(self.rows, code5, town)[2], area)

    def test_names_are_those_of_the_page(self):
        # One source of names: prefecture + municipality is the page's place name; the
        # table has GSI's old code of 富谷市 besides.
        page = parse_muni_names(read_bytes(MAP_PAGE, "map", "muni-names.js"))
        table = {r[0]: r[3] + r[4] for r in self.rows}
        self.assertEqual(set(table) - set(page), {"04423"})
        self.assertEqual({code: table[code] for code in page}, page)
        self.assertEqual(table["04423"], table["04216"])

    def test_fields(self):
        codes = {line.split(",")[1] for line in
                 read_bytes(TABLES, "AreaCode.txt")[len(BOM):].decode("utf-8").split("\r\n") if line}
        for row in self.rows:
            with self.subTest(row=row):
                self.assertEqual(len(row), 5)
                self.assertRegex(row[0], r"^\d{5}$")
                self.assertTrue(row[2] == "" or row[2] in codes)
                self.assertTrue(row[3] and row[4])
        without_area = sorted(r[0] for r in self.rows if not r[2])
        self.assertEqual(without_area, sorted(tool.NO_AREA_MUNICIPALITIES))


if __name__ == "__main__":
    unittest.main()

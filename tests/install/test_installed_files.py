#!/usr/bin/env python3
"""Installs the build tree (SONDRAVA_BUILD_DIR) into temporary places and checks what lands
there: the expected files and nothing else, under the prefix or under DESTDIR and the
prefix; a desktop entry and metadata that the validators accept and that name the installed
program and icon; manual pages in English and Japanese with the exit codes; a lookup tool that answers from where it
was installed."""
import configparser
import gzip
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

BUILD_DIR = Path(os.environ["SONDRAVA_BUILD_DIR"])
APP_ID = "org.sondrava.Sondrava"
EXPECTED = sorted([
    "bin/sondrava",
    "bin/sondrava-lookup",
    f"share/applications/{APP_ID}.desktop",
    f"share/metainfo/{APP_ID}.metainfo.xml",
    f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    "share/lintian/overrides/sondrava",
    "share/man/man1/sondrava.1.gz",
    "share/man/man1/sondrava-lookup.1.gz",
    "share/man/ja/man1/sondrava.1.gz",
    "share/man/ja/man1/sondrava-lookup.1.gz",
    "share/doc/sondrava/ATTRIBUTION",
    "share/doc/sondrava/DATA-SOURCES.md",
    "share/doc/sondrava/README.ja.md",
    "share/doc/sondrava/README.md",
    "share/doc/sondrava/changelog.Debian.gz",
    "share/doc/sondrava/copyright",
    "share/doc/sondrava/licenses/leaflet.LICENSE",
    "share/doc/sondrava/licenses/material-design-icons.LICENSE",
])


def install(prefix, destdir=None):
    environment = dict(os.environ)
    environment.pop("DESTDIR", None)
    if destdir:
        environment["DESTDIR"] = str(destdir)
    subprocess.run(["cmake", "--install", str(BUILD_DIR), "--prefix", str(prefix)], env=environment,
                   check=True, stdout=subprocess.DEVNULL)


def files_under(root):
    return sorted(str(path.relative_to(root)) for path in root.rglob("*") if not path.is_dir())


class InstalledFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.prefix = Path(cls.work.name) / "prefix"
        install(cls.prefix)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_prefix_and_destdir_are_honoured(self):
        with tempfile.TemporaryDirectory() as work:
            cases = [  # (prefix, DESTDIR, where the files must land)
                (Path(work) / "opt" / "sondrava", None, Path(work) / "opt" / "sondrava"),
                (Path("/usr"), Path(work) / "stage", Path(work) / "stage" / "usr"),
            ]
            for prefix, destdir, root in cases:
                with self.subTest(prefix=str(prefix), destdir=str(destdir)):
                    install(prefix, destdir)
                    self.assertEqual(files_under(root), EXPECTED)
            self.assertEqual(sorted(path.name for path in Path(work).iterdir()), ["opt", "stage"])

    def test_validators_accept_the_desktop_entry_and_the_metadata(self):
        for command in (["desktop-file-validate", f"share/applications/{APP_ID}.desktop"],
                        ["appstreamcli", "validate", "--no-net", f"share/metainfo/{APP_ID}.metainfo.xml"]):
            with self.subTest(command=command[0]):
                run = subprocess.run(command, cwd=self.prefix, capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                # desktop-file-validate prints hints and warnings but exits 0 on them.
                self.assertNotIn("error", run.stdout.lower().replace("validation was successful", ""))

    def test_desktop_entry_names_the_installed_program_and_icon(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.prefix / f"share/applications/{APP_ID}.desktop", encoding="utf-8")
        section = entry["Desktop Entry"]
        self.assertTrue((self.prefix / "bin" / section["Exec"]).is_file())
        self.assertTrue((self.prefix / f"share/icons/hicolor/scalable/apps/{section['Icon']}.svg").is_file())
        self.assertEqual(section["Categories"].split(";")[:2], ["Science", "Geography"])
        for keyword in ("地震", "緊急地震速報", "地盤増幅率"):
            self.assertIn(keyword, section["Keywords[ja]"].split(";"))

    def test_manual_page_documents_the_exit_codes(self):
        page = gzip.decompress((self.prefix / "share/man/man1/sondrava-lookup.1.gz").read_bytes()).decode()
        self.assertIn(".TH SONDRAVA-LOOKUP", page.upper())
        self.assertIn(".SS \"Exit status:\"", page)
        self.assertIn("the command line was not understood", page)

    def test_window_answers_help_and_version_without_a_display(self):
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LANG",
                                       "LC_MESSAGES")}
        cases = [  # (option, locale, the beginning of standard output)
            ("--help", "C.UTF-8", "Usage: sondrava [options]\nShows a map of Japan"),
            ("-h", "C.UTF-8", "Usage: "),
            ("--help-all", "C.UTF-8", "Usage: "),
            ("--version", "C.UTF-8", "sondrava 0.1.0\n"),
            ("--help", "ja_JP.UTF-8", "使用法: sondrava [オプション]\n日本の地図を"),
            ("--help", "en_US.UTF-8", "Usage: sondrava [options]\n"),
            ("--version", "ja_JP.UTF-8", "sondrava 0.1.0\n"),
        ]
        for option, locale, beginning in cases:
            with self.subTest(option=option, locale=locale):
                run = subprocess.run([str(self.prefix / "bin/sondrava"), option], env=environment | {"LC_ALL": locale},
                                     capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertTrue(run.stdout.startswith(beginning), run.stdout)
                self.assertEqual(run.stderr, "")

    def test_japanese_manual_pages(self):
        cases = [  # (page, texts it holds)
            ("sondrava-lookup", [".SH 名前", "sondrava-lookup \\- 日本の緊急地震速報の地域と地盤増幅率を調べる",
                                 ".SS \"終了コード:\"", "コマンドラインがわからない"]),
            ("sondrava", [".SH 名前", "日本の地図をマーカ一つとともに表示します。"]),
        ]
        for name, texts in cases:
            with self.subTest(page=name):
                page = gzip.decompress((self.prefix / f"share/man/ja/man1/{name}.1.gz").read_bytes()).decode()
                for text in texts:
                    self.assertIn(text, page)

    def test_manual_page_of_the_window(self):
        page = gzip.decompress((self.prefix / "share/man/man1/sondrava.1.gz").read_bytes()).decode()
        self.assertIn(".TH SONDRAVA ", page.upper())
        self.assertIn("HelperError.log", page)

    def test_changelog_names_this_version(self):
        changelog = gzip.decompress((self.prefix / "share/doc/sondrava/changelog.Debian.gz").read_bytes()).decode()
        self.assertTrue(changelog.startswith("sondrava (0.1.0-1) "), changelog)

    def test_installed_lookup_tool_answers(self):
        with tempfile.TemporaryDirectory() as work:
            run = subprocess.run([str(self.prefix / "bin/sondrava-lookup"), "area", "東京都新宿区"], cwd=work,
                                 capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, "東京都２３区\t350\t東京都\t新宿区\n")


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Tests of the scenario driver (run_scenario.py) against a stand-in for the game, so that a
driver fault shows without a game build in the way."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
DRIVER = os.path.join(HERE, "run_scenario.py")

# Plays the game's part: prints {"line": N, "value": N} for every `dump` of the script it is
# given, writes "fake-log <text>" lines to stderr and exits with the status of `# fake-exit N`.
FAKE_GAME = textwrap.dedent("""\
    import json, re, sys
    script = sys.argv[sys.argv.index("--script") + 1]
    status = 0
    with open(script, encoding="utf-8") as f:
        for number, text in enumerate(f.read().splitlines(), start=1):
            if text.strip() == "dump":
                print(json.dumps({"line": number, "value": number}))
            elif m := re.match(r"#\\s*fake-exit\\s+(\\d+)", text):
                status = int(m.group(1))
            elif m := re.match(r"#\\s*fake-log\\s+(.*)", text):
                print(m.group(1), file=sys.stderr)
            elif text.strip() == "# fake-garbage":
                print("this is not JSON")
    sys.exit(status)
""")


class DriverSummary(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="openmoto-driver-test-")
        self.game = os.path.join(self.folder.name, "fake-openmoto")
        with open(self.game, "w", encoding="utf-8") as f:
            f.write(f"#!{sys.executable}\n" + FAKE_GAME)
        os.chmod(self.game, 0o755)

    def tearDown(self):
        self.folder.cleanup()

    def drive(self, script):
        path = os.path.join(self.folder.name, "script.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(script))
        return subprocess.run([sys.executable, DRIVER, "--openmoto", self.game, "--script", path],
                              capture_output=True, text=True)

    def summary(self, result):
        lines = (result.stdout + result.stderr).strip().splitlines()
        return lines[-1] if lines else ""

    def test_every_kind_of_failure_counts_in_the_total(self):
        result = self.drive("""\
            dump
            # expect value == 1
            # expect value == 2
            # expect value == 3
            # expect-exit 0
            # expect-error nowhere in the log
            # fake-exit 4
            """)
        self.assertEqual(result.returncode, 1)
        # The line check holds; the other two, the exit status and the log line fail.
        self.assertEqual(self.summary(result), "script.txt: 4 of 5 expectations failed")

    def test_output_that_is_not_json_is_one_failure(self):
        result = self.drive("""\
            dump
            # expect value == 1
            # fake-garbage
            # fake-garbage
            """)
        self.assertEqual(result.returncode, 1)
        self.assertIn("are not JSON", result.stderr)
        self.assertEqual(self.summary(result), "script.txt: 1 of 3 expectations failed")

    def test_a_passing_script_counts_what_it_checked(self):
        result = self.drive("""\
            dump
            # expect value == 1
            # fake-log hello
            # expect-error hello
            # restart
            dump
            # expect value == 6
            """)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Two runs: their exit statuses, one log line and two dump checks.
        self.assertEqual(self.summary(result), "script.txt: 2 run(s), 5 expectations hold")


if __name__ == "__main__":
    unittest.main()

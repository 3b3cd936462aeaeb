#!/usr/bin/env python3
"""tools/check-deps.py against small CMake projects, each with one fault or none."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECKER = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "check-deps.py")

# engine_a <- game_b <- game_c, with one header each; the cases below bend it.
BASE = {
    "engine/include/engine/a/A.h": "#pragma once\nint A();\n",
    "engine/src/a/A.cpp": '#include "engine/a/A.h"\nint A() { return 1; }\n',
    "game/b/B.h": "#pragma once\nint B();\n",
    "game/b/B.cpp": '#include "game/b/B.h"\n#include "engine/a/A.h"\nint B() { return A(); }\n',
    "game/c/C.cpp": '#include "game/b/B.h"\nint C() { return B(); }\n',
    "game/c/Plain.h": "#pragma once\nstruct Plain {};\n",
}
LISTS = """
    cmake_minimum_required(VERSION 3.25)
    project(Fixture CXX)
    add_library(engine_a STATIC engine/src/a/A.cpp)
    target_include_directories(engine_a PUBLIC engine/include)
    add_library(game_b STATIC game/b/B.cpp)
    target_include_directories(game_b PUBLIC .)
    target_link_libraries(game_b PUBLIC engine_a {b_extra})
    add_library(game_c STATIC game/c/C.cpp)
    target_link_libraries(game_c PUBLIC game_b)
"""


def run_case(edits, b_extra=""):
    with tempfile.TemporaryDirectory() as root:
        files = dict(BASE)
        files.update(edits)
        files["CMakeLists.txt"] = textwrap.dedent(LISTS.format(b_extra=b_extra))
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        build = os.path.join(root, "build")
        subprocess.run(["cmake", "-S", root, "-B", build], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        result = subprocess.run([sys.executable, CHECKER, build], capture_output=True,
                                text=True)
        return result.returncode, result.stdout


class CheckDepsTest(unittest.TestCase):
    def test_honest_graph_passes(self):
        status, out = run_case({})
        self.assertEqual(status, 0, out)

    def test_faults_are_reported(self):
        cases = [
            ("link cycle", {}, "game_c", "link cycle between libraries"),
            ("include without link",
             {"game/b/B.cpp": '#include "game/b/B.h"\n#include "game/c/Plain.h"\n'
                              "int B() { return 2; }\n"},
             "", "game_b does not link game_c"),
            ("engine includes game",
             {"engine/src/a/A.cpp": '#include "engine/a/A.h"\n#include "game/b/B.h"\n'
                                    "int A() { return 1; }\n"},
             "", "the engine never includes the game"),
            ("through a header",
             {"game/b/B.h": '#pragma once\n#include "game/c/Plain.h"\nint B();\n'},
             "", "game/b/B.h (game_b) includes game/c/Plain.h (game_c)"),
        ]
        for name, edits, b_extra, expected in cases:
            with self.subTest(name):
                status, out = run_case(edits, b_extra)
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()

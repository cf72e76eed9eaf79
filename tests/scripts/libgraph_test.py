#!/usr/bin/env python3
"""scripts/libgraph.py on small source trees written for each case."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "libgraph.py")


def run(tree, *args):
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(textwrap.dedent(text))
        done = subprocess.run([sys.executable, SCRIPT, "--root", root, *args], capture_output=True, text=True)
        return done.returncode, done.stdout


# Three core libraries in a line and the windows of b; every include follows a link.
LAYERED = {
    "src/a/CMakeLists.txt": "rep_core_library(a)\n",
    "src/b/CMakeLists.txt": "rep_core_library(b DEPS rep_a Qt6::Core)  # a comment rep_c\n",
    "src/c/CMakeLists.txt": "rep_core_library(c DEPS rep_b)\n",
    "src/b/ui/CMakeLists.txt": "rep_ui_library(b DEPS rep_common_ui)\n",
    "src/common/ui/CMakeLists.txt": "rep_ui_library(common)\n",
    "src/common/CMakeLists.txt": "rep_core_library(common)\n",
    "src/a/A.h": "#pragma once\n",
    "src/b/B.h": '#include "a/A.h"\n#include "B2.h"\n',
    "src/c/C.cpp": '#include "a/A.h"\n#include "b/B.h"\n#include <QString>\n',
    "src/b/ui/W.cpp": '#include "c/../b/B.h"\n#include "b/B.h"\n',
}


class LibraryGraph(unittest.TestCase):
    def test_graph_lines_and_exit_status(self):
        cases = [
            ("layered", LAYERED, [], 0, ["rep_b_ui", "-> rep_b rep_common_ui"], "libgraph: no cycle"),
            ("two-library cycle", {**LAYERED, "src/a/CMakeLists.txt": "rep_core_library(a DEPS rep_c)\n"}, [], 1,
             ["rep_a", "-> rep_c"], "cycle between libraries: rep_a -> rep_c -> rep_b -> rep_a"),
            ("cycle through target_link_libraries", {
                **LAYERED,
                "src/a/CMakeLists.txt": "rep_core_library(a)\ntarget_link_libraries(rep_a PUBLIC\n  rep_b)\n"},
             [], 1, [], "cycle between libraries: rep_a -> rep_b -> rep_a"),
            ("cycle through a foreach", {
                **LAYERED,
                "src/a/CMakeLists.txt": textwrap.dedent("""\
                    rep_core_library(a)
                    foreach(lib x c)
                      if(TARGET rep_${lib})
                        target_link_libraries(rep_a PRIVATE rep_${lib})
                      endif()
                    endforeach()
                    """)},
             [], 1, ["-> rep_c rep_x"], "cycle between libraries: rep_a -> rep_c -> rep_b -> rep_a"),
        ]
        for name, tree, args, status, lines, last in cases:
            with self.subTest(name):
                code, out = run(tree, *args)
                self.assertEqual(code, status, out)
                for line in lines:
                    self.assertIn(line, out)
                self.assertIn(last, out)

    def test_window_libraries_of_other_features(self):
        tree = {
            **LAYERED,
            "src/c/ui/CMakeLists.txt": "rep_ui_library(c DEPS rep_b_ui rep_common_ui)\n",
        }
        code, out = run(tree)
        self.assertEqual(code, 0, out)
        self.assertIn("window library rep_c_ui links the feature windows rep_b_ui", out)
        self.assertNotIn("rep_common_ui\n", out.split("feature windows")[-1])
        code, out = run(tree, "--strict")
        self.assertEqual(code, 1, out)


class IncludeGraph(unittest.TestCase):
    def test_includes_across_folders(self):
        cases = [
            ("declared, direct and through another library", LAYERED, 0, [],
             "every include across folders follows a declared dependency"),
            ("core includes a folder it does not link", {**LAYERED, "src/a/A.cpp": '#include "c/C.h"\n',
                                                         "src/c/C.h": "#pragma once\n"}, 1,
             ['src/a/A.cpp includes "c/C.h": rep_a does not depend on rep_c'],
             "cycle between the includes of folders: rep_a -> rep_c -> rep_a"),
            ("core includes a window header", {**LAYERED, "src/b/ui/W.h": "#pragma once\n",
                                               "src/c/C.h": '#include "b/ui/W.h"\n'}, 1,
             ['src/c/C.h includes "b/ui/W.h": rep_c does not depend on rep_b_ui'], None),
        ]
        for name, tree, status, lines, last in cases:
            with self.subTest(name):
                code, out = run(tree, "--includes")
                self.assertEqual(code, status, out)
                for line in lines:
                    self.assertIn(line, out)
                if last:
                    self.assertIn(last, out)

    def test_includes_are_not_read_without_the_option(self):
        tree = {**LAYERED, "src/a/A.cpp": '#include "c/C.h"\n', "src/c/C.h": "#pragma once\n"}
        code, out = run(tree)
        self.assertEqual(code, 0, out)
        self.assertNotIn("includes", out)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Fails when a GoogleTest source uses a QTRY_* macro.

Outside QTest::qExec a QTRY_* that times out only logs: the GoogleTest case passes and the
rest of its body is skipped. Wait with EXPECT_TRUE(QTest::qWaitFor(...)) instead.

Usage: check-gtest-qtry.py [SOURCE_ROOT]. Prints file:line for each finding.
"""

import importlib.util
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    "coawait", os.path.join(HERE, "check-coawait-temporaries.py"))
_sources = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_sources)

GTEST = re.compile(r'#\s*include\s*[<"]gtest/|\b(?:TEST|TEST_F|TEST_P|TYPED_TEST)\s*\(')
QTRY = re.compile(r"\bQTRY_\w*")


def findings(root, name):
    with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
        text = f.read()
    if not GTEST.search(text):
        return []
    code = _sources.blank_comments_and_literals(text)
    return [code.count("\n", 0, m.start()) + 1 for m in QTRY.finditer(code)]


def main():
    return _sources.run_check(
        findings,
        "QTRY_ in a GoogleTest source passes on a time-out; use EXPECT_TRUE(QTest::qWaitFor(...))",
        "QTRY_ use(s) in GoogleTest sources", "no GoogleTest source uses QTRY_")


if __name__ == "__main__":
    sys.exit(main())

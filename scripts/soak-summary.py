#!/usr/bin/env python3
"""Reads one soak run's JUnit report: prints `run<TAB>test<TAB>status<TAB>seconds` per test
and writes each failed test's whole output to failed/<test>.log beside the report."""

import os
import re
import sys
import xml.etree.ElementTree as ET


def console_verdicts(folder):
    """ctest's own word for each test ("Failed", "Exception: SegFault", "Timeout")."""
    verdicts = {}
    try:
        with open(os.path.join(folder, "ctest.log"), errors="replace") as log:
            for line in log:
                m = re.search(r"Test\s+#\d+: (\S+) \.*\**([^*]*?)\s+[\d.]+ sec", line)
                if m:
                    verdicts[m.group(1)] = m.group(2).strip()
    except OSError:
        pass
    return verdicts


def main():
    run, folder = sys.argv[1], sys.argv[2]
    verdicts = console_verdicts(folder)
    report = os.path.join(folder, "junit.xml")
    try:
        cases = ET.parse(report).getroot().iter("testcase")
    except (OSError, ET.ParseError) as error:
        print(f"{run}\t(junit report)\tunreadable: {error}\t0")
        return
    for case in cases:
        name = case.get("name", "?")
        seconds = case.get("time", "0")
        problem = case.find("failure")
        if problem is None:
            problem = case.find("error")
        status = "passed"
        if case.get("status") == "notrun" or case.find("skipped") is not None:
            status = "skipped"
        elif problem is not None:
            status = "failed"
            verdict = verdicts.get(name, "")
            if verdict and verdict != "Failed":
                status = f"failed ({verdict})"
        if status.startswith("failed"):
            os.makedirs(os.path.join(folder, "failed"), exist_ok=True)
            output = case.findtext("system-out") or ""
            with open(os.path.join(folder, "failed", f"{name}.log"), "w") as log:
                log.write(f"{name}: {status}, {seconds} s\n\n{output}")
        print(f"{run}\t{name}\t{status}\t{seconds}")


if __name__ == "__main__":
    main()

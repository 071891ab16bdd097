#!/usr/bin/env python3
"""Fails when a `co_await` full-expression holds a braced temporary or a lambda, or awaits
an awaiter constructed in place (`co_await NextSignal(...)`).

g++ 12 destroys an aggregate-initialised temporary (`Wait{round, {}}`, `f(Options{...})`,
`f({a, b})`) and a lambda's by-value captures twice when they live in the same
full-expression as a `co_await`: the coroutine frame keeps a copy and both are destroyed.
An awaiter built in place is kept out with them, so that the next one given an aggregate
shape is not silently turned into the first kind. Await a named local instead:

    Wait wait{round, {}};
    co_await wait;

Usage: check-coawait-temporaries.py [SOURCE_ROOT]. Prints file:line for each finding.
"""

import os
import re
import subprocess
import sys

EXTENSIONS = (".cpp", ".h", ".hpp", ".cc")
SKIP_DIRS = {".git", "build", "build-asan", "build-debug", "build-fuzz"}


def tracked_sources(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True,
                             capture_output=True).stdout.decode()
        names = [n for n in out.split("\0") if n]
    except (OSError, subprocess.CalledProcessError):
        names = []
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith("build")]
            names += [os.path.relpath(os.path.join(folder, f), root) for f in files]
    return sorted(n for n in names if n.endswith(EXTENSIONS))


def blank_comments_and_literals(text):
    """Replaces comments and string/char literals by spaces, keeping line breaks."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
        else:
            out.append(c)
            i += 1
            continue
        out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
        i = j
    return "".join(out)


def full_expression(code, at):
    """The [start, end) span of the full-expression holding the `co_await` at `at`."""
    depth = 0
    start = at
    while start > 0:
        c = code[start - 1]
        if c in ")]":
            depth += 1
        elif c in "([":
            if depth == 0:
                break  # the condition of an if/while/switch, or a call we sit in
            depth -= 1
        elif c in ";{}" and depth == 0:
            break
        start -= 1
    depth = 0
    end = at
    while end < len(code):
        c = code[end]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif c == ";" and depth == 0:
            break
        end += 1
    return start, end


# `co_await Type(...)` or `co_await ns::Type<...>{...}`: an awaiter built in place.
CONSTRUCTED = re.compile(r"\bco_await\s+(?:[A-Za-z_]\w*\s*::\s*)*[A-Z]\w*\s*(?:<[^;(){}]*>)?\s*[({]")


def findings(root, name):
    with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
        code = blank_comments_and_literals(f.read())
    seen = set()
    for m in re.finditer(r"\bco_await\b", code):
        start, end = full_expression(code, m.start())
        if code.find("{", start, end) < 0 and not CONSTRUCTED.match(code, m.start()):
            continue
        line = code.count("\n", 0, m.start()) + 1
        if line not in seen:
            seen.add(line)
            yield line


def run_check(findings_in, problem, summary, clean):
    """Runs `findings_in(root, name)` (line numbers) over every tracked source under the root
    given on the command line, prints each finding with `problem`, and returns the exit code."""
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    bad = []
    for name in tracked_sources(root):
        for line in findings_in(root, name):
            bad.append(f"{name}:{line}")
    for b in bad:
        print(f"{b}: {problem}")
    if bad:
        print(f"{len(bad)} {summary}", file=sys.stderr)
        return 1
    print(clean)
    return 0


def main():
    return run_check(findings,
                     "co_await on a temporary built in the expression; await a named local instead",
                     "co_await expression(s) with a temporary built in place",
                     "no co_await expression holds a temporary built in place")


if __name__ == "__main__":
    sys.exit(main())

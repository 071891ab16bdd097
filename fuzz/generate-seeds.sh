#!/usr/bin/env bash
# Writes the regression inputs too large to keep in the repository into <dir>/<target>/.
# run.sh runs each once, as a regression check, apart from the time-boxed fuzzing.
set -euo pipefail
out=${1:?usage: generate-seeds.sh <dir>}
mkdir -p "$out/rtf" "$out/html_merge" "$out/event_stream"

# 20 MB of "{": one group nested in the next, never closed.
{ printf '{\\rtf1'; head -c 20000000 /dev/zero | tr '\0' '{'; } >"$out/rtf/deep-20mb"

# Many style blocks, each defining classes the body uses.
python3 - "$out/html_merge/many-style-blocks" <<'PY'
import sys
blocks = "".join(f"<style>.c{i} {{ color: #{i % 4096:03x} }} .d{i}:hover {{ x: 1 }}</style>" for i in range(20000))
body = "<body>" + "".join(f'<p class="c{i} d{i}">{i}</p>' for i in range(0, 20000, 7)) + "</body>"
open(sys.argv[1], "w").write(blocks + "\0" + blocks[: len(blocks) // 2] + body)
PY

# A 64 KB event-stream line that arrives one byte at a time (first byte: pieces of 1).
{ printf '\0data: '; head -c 65536 /dev/zero | tr '\0' 'x'; printf '\n'; } >"$out/event_stream/line-64k"

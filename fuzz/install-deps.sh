#!/usr/bin/env bash
# Installs what `make fuzz` needs beyond the normal build: clang and its runtime
# libraries (libFuzzer, ASan, UBSan). Safe to run again: it only asks apt for what is
# missing. `make test` never needs these.
set -euo pipefail
exec "$(dirname "$0")/../scripts/install-deps.sh" --only clang-14 libclang-rt-14-dev

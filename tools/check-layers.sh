#!/bin/sh
# The layering check's entry point (make test and ctest run it): tools/check-layers.py
# does the work, and its opening comment says what it checks.
# Usage: tools/check-layers.sh [source root, default: the src/ beside this script]
exec python3 "$(dirname "$0")/check-layers.py" "$@"

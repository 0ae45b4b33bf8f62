#!/bin/sh
# Regenerates the .out.js files from the .in.js files with the program's
# preprocessor (build 100): review the difference before committing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin="${1:-$here/../../../../build/plugins/plugins_tests}"
VELLUMO_REGEN_PREPROCESSOR="$here" "$bin" --gtest_filter=Preprocessor.Regenerate

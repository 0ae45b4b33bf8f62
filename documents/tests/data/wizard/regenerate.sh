#!/usr/bin/env bash
# Rewrites the page wizard's golden files from the current generator; check
# the differences by eye before committing them.
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/../../../.." && pwd)/build}"
VELLUMO_REGENERATE_GOLDEN=1 "$build/documents/documents_tests" --gtest_filter='PageWizard.GeneratedPagesMatchTheirGoldenFiles'

#!/usr/bin/env bash
# Installs what the build needs, builds, and exports the sample database to
# CSV on standard output. Build messages go to standard error.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh >&2
scripts/build.sh build >&2
exec build/bin/zuved export examples/SAMPLE.DBA "$@"

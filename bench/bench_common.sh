# bench_common.sh - the opening every benchmark script shares, sourced with
# the script's scratch name:
#
#   . "$(dirname "$0")/bench_common.sh" NAME
#
# Sets here (bench/), repo, BUILD_DIR (default build-bench in the
# repository), KEEP (default 0) and WORK_DIR (default a new directory
# /tmp/zuved-NAME-XXXXXX), and removes WORK_DIR at the end unless KEEP=1.
here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
repo=$(cd "$here/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$repo/build-bench}
KEEP=${KEEP:-0}
if [[ -z "${WORK_DIR:-}" ]]; then
  WORK_DIR=$(mktemp -d "/tmp/zuved-$1-XXXXXX")
else
  mkdir -p "$WORK_DIR"
fi
[[ "$KEEP" == 1 ]] || trap 'rm -rf "$WORK_DIR"' EXIT

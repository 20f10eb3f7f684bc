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

say() { printf '== %s\n' "$*" >&2; }

# install_packages PKG...: Debian's packages, installed when any is missing
# (the caller names only those it found missing).
install_packages() {
  (($#)) || return 0
  say "installing $*"
  local sudo=()
  [[ $(id -u) == 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get install -y "$@" >&2 ||
    { "${sudo[@]}" apt-get update >&2 && "${sudo[@]}" apt-get install -y "$@" >&2; }
}

# build_targets [CMAKE_ARG...] -- TARGET...: configures BUILD_DIR as a
# Release build the first time, then builds the targets.
build_targets() {
  local args=()
  while (($#)) && [[ $1 != -- ]]; do args+=("$1"); shift; done
  shift
  if [[ ! -f "$BUILD_DIR/CMakeCache.txt" ]]; then
    local gen=()
    command -v ninja >/dev/null && gen=(-G Ninja)
    say "configuring $BUILD_DIR"
    cmake -S "$repo" -B "$BUILD_DIR" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release "${args[@]}" >&2
  fi
  say "building"
  cmake --build "$BUILD_DIR" -j8 --target "$@" >&2
}

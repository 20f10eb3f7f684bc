#!/usr/bin/python3
# check_layers.py - each folder of the tree includes only from the layers
# below it.
#
# Every #include of a C or C++ file is resolved to the file it means, as the
# compiler finds it: a quoted name first beside the including file, then in
# the include folders of the tree's libraries; an angled name in those
# folders only (one found nowhere in the tree is a system header). The
# layer of the including file must be allowed to include the layer of the
# file it reaches. A quoted name that reaches no file of the tree, or more
# than one, fails too, since then nobody can say which layer it reads.
#
#   scripts/check_layers.py [--root DIR]
#
# Prints each offending include as FILE:LINE and exits 1; exits 0 when every
# include keeps to the table.
import argparse
import os
import re
import sys

# The layers, lowest first: the folders each holds (a file belongs to the
# layer of its longest matching folder), and the layers it may include
# besides its own. ANY: the tests and their kin, which may include anything.
ANY = "anything"
LAYERS = [
    ("format", ["filter/format"], []),
    ("filter header", ["filter/include"], []),
    ("filter", ["filter"], ["format", "filter header"]),
    # the host library: its public headers, and behind them its sources,
    # which no other layer reads
    ("host library", ["host/include"], ["format", "filter header"]),
    ("host library sources", ["host/src"], ["host library", "format", "filter header"]),
    ("output", ["host/output"], ["host library"]),
    ("table", ["host/table"], ["host library"]),
    ("writers", ["host/writers"], ["host library", "output", "table"]),
    ("sqlite extension", ["host/sqlite"], ["host library", "table", "output"]),
    ("maker", ["maker"], ["format"]),
    ("command", ["host/cli"],
     ["host library", "output", "table", "writers", "sqlite extension", "maker", "format",
      "filter header"]),
    ("python", ["python/src"], ["host library"]),
    ("r", ["r/zuved/src"], ["host library"]),
    ("tests", ["tests", "bench", "fuzz", "examples"], ANY),
]

# Single includes allowed across the table for a while, each with its reason.
# (including file, included file) -> why.
EXCEPTIONS: dict = {}

# The folders that targets put on the include path (-I), where a name not
# found beside its file is looked for.
INCLUDE_FOLDERS = [
    "filter", "filter/include", "filter/format", "host/include", "host/output", "host/table",
    "host/writers", "host/sqlite", "host/cli", "host/cli/options", "host/cli/view", "maker/include",
]

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inc")
SKIPPED_FOLDERS = {".git", "node_modules", "__pycache__"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    """The layer a file (relative to the root, with /) belongs to, or None."""
    best = None
    for name, folders, _ in LAYERS:
        for folder in folders:
            if (path == folder or path.startswith(folder + "/")) and (
                    best is None or len(folder) > len(best[1])):
                best = (name, folder)
    return best[0] if best else None


def source_files(root):
    for folder, subfolders, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        # build folders (build, build-asan, ...) hold generated files and
        # copies; they are nobody's layer
        subfolders[:] = sorted(
            d for d in subfolders
            if d not in SKIPPED_FOLDERS and not (rel == "." and d.startswith("build"))
            and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt")))
        for f in sorted(files):
            if f.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel, f)).replace(os.sep, "/")


def resolve(root, including, quoted, name):
    """The files of the tree `name` may mean, relative to the root."""
    if quoted:
        beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if os.path.isfile(os.path.join(root, beside)):
            return [beside.replace(os.sep, "/")]
    found = []
    for folder in INCLUDE_FOLDERS:
        candidate = os.path.normpath(os.path.join(folder, name)).replace(os.sep, "/")
        if os.path.isfile(os.path.join(root, candidate)) and candidate not in found:
            found.append(candidate)
    return found


def check(root):
    allowed = {name: below for name, _, below in LAYERS}
    problems = []
    used_exceptions = set()
    files = 0
    for path in source_files(root):
        if path.startswith("../"):
            continue
        layer = layer_of(path)
        if layer is None:
            problems.append("%s: in no layer; give its folder a row in scripts/check_layers.py"
                            % path)
            continue
        files += 1
        if allowed[layer] == ANY:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            quoted, name = m.group(1) == '"', m.group(2)
            targets = resolve(root, path, quoted, name)
            shown = '"%s"' % name if quoted else "<%s>" % name
            where = "%s:%d: %s" % (path, number, shown)
            if not targets:
                if quoted:
                    problems.append("%s names no file of the tree" % where)
                continue
            if len(targets) > 1:
                problems.append("%s could be any of %s; name it by a path that says which"
                                % (where, ", ".join(targets)))
                continue
            target = targets[0]
            target_layer = layer_of(target)
            if target_layer == layer or target_layer in allowed[layer]:
                continue
            if (path, target) in EXCEPTIONS:
                used_exceptions.add((path, target))
                continue
            may = ", ".join(allowed[layer]) or "nothing else"
            of = "the " + target_layer if target_layer else "no layer"
            problems.append("%s is %s, of %s; the %s includes only itself and: %s"
                            % (where, target, of, layer, may))
    for stale in sorted(set(EXCEPTIONS) - used_exceptions):
        # not a failure: the include is gone, and so may the exception be
        print("check_layers: note: %s no longer includes %s; its exception can go" % stale)
    return files, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."),
                        help="the tree to check (default: the one this script is in)")
    args = parser.parse_args()
    files, problems = check(os.path.abspath(args.root))
    for p in problems:
        print(p)
    if problems:
        print("check_layers: %d include(s) outside the layers (the table: scripts/check_layers.py)"
              % len(problems))
        return 1
    print("check_layers: %d files, each including only from its own layer and those below" % files)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# Makes the manual pages and the completion afresh with `zuved _docs`, then
# checks them against `zuved <command> --help`: every option listed there is
# in the page, the pages render without a warning, and the completion
# offers the commands, options, formats and definition files first.
set -euo pipefail
zuved="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$zuved" _docs --man "$work" --completion "$work/completion"
commands="$("$zuved" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && /^  [a-z]/ {print $1}')"
[ -n "$commands" ] || fail "no commands in zuved --help"
"$zuved" --help | grep -q _docs && fail "the hidden _docs is listed in --help"

for page in zuved $(printf 'zuved-%s ' $commands); do
  [ -f "$work/$page.1" ] || fail "no page $page.1"
  warnings="$(MANWIDTH=80 man --warnings -l -Tutf8 "$work/$page.1" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "$page.1 renders with warnings: $warnings"
  for section in NAME SYNOPSIS OPTIONS 'EXIT STATUS' EXAMPLES; do
    grep -q "^\.SH $section" "$work/$page.1" || fail "$page.1 has no $section"
  done
done
for cmd in $commands; do
  for opt in $("$zuved" "$cmd" --help | grep -oE '^ +(-[a-zA-Z],)?--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+'); do
    grep -qF -- "\\fB${opt//-/\\-}\\fR" "$work/zuved-$cmd.1" || fail "zuved-$cmd.1 lacks $opt"
  done
done

# Each page holds its command's reference beyond the options (what the
# README once listed): every subcommand's page describes more than its one
# line, in subsections where it has several parts.
for cmd in $commands; do
  paragraphs="$(sed -n '/^\.SH DESCRIPTION/,/^\.SH OPTIONS/p' "$work/zuved-$cmd.1" | grep -c '^\.PP' || true)"
  [ "$paragraphs" -ge 1 ] || fail "zuved-$cmd.1 describes no more than its summary"
done
while read -r page words; do
  # The page's text without its escapes; a dot in a word stands for a blank.
  text="$(sed 's/\\-/-/g; s/\\f[BIR]//g; s/\\&//g' "$work/$page.1")"
  for w in $words; do grep -qF -- "${w//./ }" <<<"$text" || fail "$page.1 does not hold ${w//./ }"; done
done <<'EOF_PAGES'
zuved ZUVED_FILTER past.2.GiB --lenient
zuved-export Values Into.SQLite.and.SQL Into.spreadsheets 9e999 NAME_2 sqlite3.-bail
zuved-check data-cut-record record-longer-than-window lenientOpenResult symbolsInWords
zuved-view Ctrl-L :N
zuved-make splitLen _status 25:61:00
zuved-sql century_pivot zuved_records_read() SQLITE_READONLY BIGINT
zuved-schema float4
zuved-info code-page
zuved-serve SameSite=Strict Host /api/databases/NAME/export
EOF_PAGES

# Each value has a name that says what it takes, not the parser's type
# (only --null takes a text); the format list keeps its indent where an
# entry wraps, each line under the description begun by a format's name.
grep -q '^\\fB\\-\\-limit\\fR \\fIN\\fR$' "$work/zuved-export.1" || fail "zuved-export.1: --limit takes no N"
grep -q '\\fB\\-\\-output\\fR \\fIFILE\\fR' "$work/zuved-make.1" || fail "zuved-make.1: --output takes no FILE"
unnamed="$(grep -hE '^\\fB.*\\fR \\fI(TEXT|UINT|INT|FLOAT|VALUE)\\fR' "$work"/*.1 | grep -v '^\\fB\\-\\-null\\fR ')" &&
  fail "values named by their type: $unnamed"
# (awk reads to the end: a reader that stopped early would break the pipe.)
formats="$("$zuved" export --help | awk '/^ +-f,--format/ {on = 1; next} /^ +-/ {on = 0} on {print $1}')"
[ -n "$formats" ] || fail "no format list in zuved export --help"
MANWIDTH=60 man -l -Tutf8 "$work/zuved-export.1" 2>/dev/null |
  awk '/the output format/ {on = 1; next} /^$/ {on = 0} on' >"$work/formats"
[ "$(wc -l <"$work/formats")" -gt "$(wc -w <<<"$formats")" ] || fail "no format's entry wraps at 60 columns"
indent="$(head -n1 "$work/formats" | sed 's/[^ ].*//' | wc -c)"
while IFS= read -r line; do
  lead="$(sed 's/[^ ].*//' <<<"$line" | wc -c)"
  word="$(awk '{print $1}' <<<"$line")"
  if [ "$lead" -le "$indent" ]; then
    grep -qxF -- "$word" <<<"$formats" || fail "the format list loses its indent: '$line'"
  fi
done <"$work/formats"

# The completion, as bash runs it (without errexit): COMP_WORDS up to the
# cursor.
set +e
source "$work/completion"
complete -p zuved >/dev/null || fail "the completion does not register for zuved"
offers() {  # offers EXPECTED WORD...: completes the last word, EXPECTED among the offers
  local expected="$1"; shift
  COMP_WORDS=(zuved "$@"); COMP_CWORD=$(($# )); COMPREPLY=()
  _zuved
  printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$expected" ||
    fail "zuved $* <TAB> offers '${COMPREPLY[*]}', not $expected"
}
offers export ex
offers --format export --fo
offers sqlite export -f sq
offers postgres schema X.DBA --sql p
offers cp850 view --encoding cp8
for cmd in $commands; do offers "$cmd" "${cmd:0:3}"; done

mkdir "$work/dir" && cd "$work/dir" && touch CUST.DBA notes.txt orders.dba
COMP_WORDS=(zuved export ''); COMP_CWORD=2; _zuved
[ "$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')" = "CUST.DBA orders.dba " ] ||
  fail "zuved export <TAB> offers '${COMPREPLY[*]}', not the definition files"
COMP_WORDS=(zuved export -o ''); COMP_CWORD=3; _zuved
[ "${#COMPREPLY[@]}" -eq 3 ] || fail "zuved export -o <TAB> offers '${COMPREPLY[*]}', not every file"
COMP_WORDS=(zuved make s.json ''); COMP_CWORD=3; touch s.json rows.csv; _zuved
[ "${COMPREPLY[*]}" = rows.csv ] || fail "zuved make SCHEMA <TAB> offers '${COMPREPLY[*]}', not rows.csv"
echo "manual pages and completion agree with zuved --help"

#!/usr/bin/env bash
# The manual pages that the build writes from the headers' comments (tovik-manpages):
# each formats without a warning and has a NAME line that whatis reads; every call of
# tovik.h has its page; tovik(3)'s ENVIRONMENT names every variable that
# tovik_headless.h describes; and the fixture header's groups, link pages and text that
# roff would take for its own come out as written.
#   manpages_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
. "$(dirname "$0")/common.sh"
pages=$build_dir/man
export MANWIDTH=100 LC_ALL=C.UTF-8

# Formats PAGE (a file below DIR, where its .so lines resolve) as man shows it; any
# warning of the formatter fails.
show() {  # DIR PAGE
  local out
  out=$(cd "$1" && man --warnings -l "$2" 2>"$work/warnings") || fail "man -l $2 failed"
  [ ! -s "$work/warnings" ] || fail "man -l $2 warns: $(head -n 3 "$work/warnings")"
  printf '%s\n' "$out"
}

# ---- The pages of tovik.h ------------------------------------------------------
[ -f "$pages/man3/tovik.3" ] || { fail "the build wrote no $pages/man3/tovik.3"; finish manpages_test; }
for page in "$pages"/man3/*.3; do
  name=$(basename "$page" .3)
  show "$pages" "man3/$name.3" >/dev/null
  # (grep -q would end the pipe early, and pipefail would count the writer's SIGPIPE.)
  lexgrog "$page" 2>/dev/null | grep ": \"$name - " >/dev/null || fail "whatis cannot read the NAME line of $name.3"
done
for call in $(grep -oE '\b(gx_[a-z_]+)\(' "$source_dir/library/include/tovik.h" | tr -d '(' | sort -u); do
  if [ ! -f "$pages/man3/$call.3" ]; then
    fail "tovik.h declares $call, which has no page"
  elif ! show "$pages" "man3/$call.3" | grep -E "^ +[A-Za-z].*[ *]$call\(.*\);$" >/dev/null; then
    fail "the page of $call shows no declaration of it"
  fi
done
environment=$(show "$pages" man3/tovik.3 | sed -n '/^ENVIRONMENT/,/^SEE ALSO/p')
for variable in $(grep -oE '\bTOVIK_[A-Z_]+=' "$source_dir/library/include/tovik_headless.h" | tr -d = | sort -u); do
  grep -qE "^ +$variable=" <<<"$environment" || fail "tovik(3)'s ENVIRONMENT lists no $variable"
done

# ---- The fixture: a group with its link page, constants, text as written ------------
fixture=$source_dir/tests/package/manpages
step fixture.log "$build_dir/tovik-manpages" --version 9.9 "$fixture/fixture.h" "$fixture/headless.h" \
  "$work/man/man3" || finish manpages_test
ls "$work/man/man3" >"$work/written"
[ "$(tr '\n' ' ' <"$work/written")" = "fixture.3 fx_close_pair.3 fx_format.3 fx_open_pair.3 " ] ||
  fail "the fixture's pages are $(tr '\n' ' ' <"$work/written"), expected fixture.3 and one a call"
[ "$(cat "$work/man/man3/fx_close_pair.3")" = ".so man3/fx_open_pair.3" ] ||
  fail "fx_close_pair.3, the group's second name, is not a link to fx_open_pair.3: $(head -c 200 "$work/man/man3/fx_close_pair.3")"
pair=$(show "$work/man" man3/fx_close_pair.3)
expect() {  # WHAT TEXT PATTERN
  grep -qE -- "$3" <<<"$2" || fail "$1: no line matches '$3' in:
$(sed 's/^/    /' <<<"$2")"
}
expect "the group's page" "$pair" '^ +fx_open_pair, fx_close_pair - opens a pair$'
expect "the group's page" "$pair" '^ +int fx_open_pair\(int a, int b\);$'
expect "the group's page" "$pair" '^ +int fx_close_pair\(void\);$'
expect "the group's return value" "$pair" '^ +Returns 1\.$'
expect "the section's note" "$pair" 'A note on every call of the section\.'
expect "the section's constants" "$pair" '^ +FX_MODE_B \(2\)$'
format=$(show "$work/man" man3/fx_format.3)
expect "an attribute left out" "$format" '^ +int fx_format\(const char\* format, \.\.\.\);$'
overview=$(show "$work/man" man3/fixture.3)
expect "the overview's list of calls" "$overview" '^ +fx_open_pair\(3\), fx_close_pair\(3\)$'
expect "a backslash" "$overview" 'backslash \\n and'
expect "a line that begins with a dot" "$overview" 'a dot: \.TH is text here'
expect "the environment's example" "$overview" '^ +TOVIK_ONE=in\.txt \./program$'
expect "a variable's text, both lines" "$overview" 'the first variable, whose text goes on to a second line'
expect "the second variable" "$overview" '^ +TOVIK_TWO=N$'
# Minus signs stay ASCII, so that what is copied from a page runs.
grep -q $'\u2010' <<<"$overview$pair" && fail "a page shows a hyphen that is not ASCII"

finish manpages_test

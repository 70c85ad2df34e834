#!/usr/bin/env bash
# The unit tests under Wine (wine_session.sh):
#  - tovik_win32_tests.exe, the Windows files, backend and PNG output, once at the
#    scale the screen gives and once at TOVIK_SCALE=2;
#  - tovik_unit_tests.exe, the platform-independent tests of tests/*.cpp on the Windows
#    headless library, each test in a process of its own as ctest runs them on Linux
#    (the library opens once a process), eight at a time.
# Left out of the second, for what Windows is not (each is tested here another way):
#  - PrivateScriptRun.*: POSIX file modes, a file removed while the test holds it open,
#    and the system's own words for an error; the run from a private copy is
#    headless_wine.sh's;
#  - TextWithoutFonts.*: a fontconfig configuration that lists no fonts; the text of the
#    Windows build comes from the atlases whatever fontconfig would say.
set -uo pipefail
. "$(dirname "$0")/../e2e/common.sh"

tests=$TOVIK_WIN_BUILD/tests/windows/tovik_win32_tests.exe
for scale in "" 2; do
  log=unit${scale:+-scale$scale}.log
  TOVIK_SCALE=$scale timeout 120 wine "$tests" --gtest_color=no </dev/null >"$log" 2>&1
  rc=$?
  tr -d '\r' <"$log" | grep -E '^\[  (PASSED|FAILED) ' | sed "s/^/${scale:+scale $scale: }/"
  [ "$rc" -eq 0 ] || fail "tovik_win32_tests.exe${scale:+ at scale $scale} exited with $rc: $(tr -d '\r' <"$log" | grep -A6 'Failure' | head -n 30)"
done

unit=$TOVIK_WIN_BUILD/tests/windows/tovik_unit_tests.exe
left_out='PrivateScriptRun.*:TextWithoutFonts.*'
mkdir -p portable work
if wine "$unit" --gtest_list_tests --gtest_filter="-$left_out" </dev/null 2>portable/list.err |
     tr -d '\r' | awk '/^[^ ]/ {suite = $1} /^  / {print suite $1}' >portable/names.txt &&
   [ -s portable/names.txt ]; then
  # One process a test, in the shared working directory that ctest gives them on Linux.
  # A process that Wine could not start (its log has no test run at all) is started once
  # more, and said so; a test that ran is never run again.
  export unit
  (cd work && xargs -P 8 -I{} bash -c \
    'log=../portable/$(tr "/" "_" <<<"$1").log
     run() { timeout 120 wine "$unit" --gtest_filter="$1" --gtest_color=no </dev/null >"$log" 2>&1; }
     run "$1"; rc=$?
     if [ "$rc" -ne 0 ] && ! grep -q "^\[ RUN      \]" "$log"; then
       cp "$log" "$log.unstarted"
       run "$1"; rc=$?
     fi
     echo "$rc $1"' _ {} <../portable/names.txt >../portable/results.txt)
  total=$(wc -l <portable/names.txt)
  failed=$(awk '$1 != 0 {print $2}' portable/results.txt)
  echo "tovik_unit_tests.exe: $((total - $(grep -c . <<<"$failed"))) of $total tests passed (left out: $left_out)"
  for started in portable/*.unstarted; do
    [ -e "$started" ] || continue
    echo "unit_wine: Wine did not start $(basename "$started" .log.unstarted) the first time: $(tr -d '\r' <"$started" | tail -n 2 | tr '\n' ' ')"
  done
  while read -r rc name; do
    [ "$rc" -eq 0 ] && continue
    fail "$name exited with $rc: $(tr -d '\r' <"portable/$(tr '/' '_' <<<"$name").log" | grep -A6 -E 'Failure|exited|signal' | head -n 12; tr -d '\r' <"portable/$(tr '/' '_' <<<"$name").log" | tail -n 3)"
  done <portable/results.txt
  [ "$(wc -l <portable/results.txt)" -eq "$total" ] || fail "not every unit test reported: portable/results.txt"
else
  fail "tovik_unit_tests.exe lists no tests: $(tr -d '\r' <portable/list.err | head -n 5)"
fi

finish unit_wine

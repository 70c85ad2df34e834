#!/usr/bin/env bash
# tovik-check as an instructor uses it: the checking example's class gets its verdicts
# and first differing frames, in the summary, JUnit XML, Gradescope's results.json and
# the HTML report; a submission that hangs is stopped at its limit while the others
# finish; what --compare and --tolerance change; the reference's cached runs are
# reused; refused scripts and programs; the game checked against itself, and with one
# script event moved, failing at the frame tovik-replay --check names.
#   check_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
. "$(dirname "$0")/common.sh"
check=$build_dir/tovik-check
class=$build_dir/checking
scripts=$source_dir/examples/checking/scripts
submissions=("$class/reference" "$class"/submissions/{wrong-color,off-by-one,never-waits,crash})
timeout=5  # long enough for a sanitizer build on a busy machine; the hang waits it out

# ---- The worked example: each submission's verdicts and first differing frames --
start=$(date +%s.%N)
"$check" --reference "$class/reference" --scripts "$scripts" --timeout "$timeout" \
  --runs "$work/runs" --junit "$work/class.xml" --gradescope "$work/results.json" \
  --html "$work/html" "${submissions[@]}" >"$work/class.out" 2>"$work/class.err"
rc=$?
[ "$rc" -eq 4 ] || fail "the class: exit status $rc, expected 4 (some failed); stderr: $(cat "$work/class.err")"
# One line per result from the JUnit file: SUBMISSION SCRIPT VERDICT FRAME TIME.
python3 - "$work/class.xml" >"$work/verdicts.txt" <<'EOF' || fail "the JUnit file does not parse"
import re, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "testsuites", root.tag
for suite in root.iter("testsuite"):
    for case in suite.iter("testcase"):
        outcome = [c for c in case if c.tag in ("failure", "error", "skipped")]
        verdict = outcome[0].get("type") if outcome else "pass"
        frame = re.search(r"first differing frame: (\d+)", outcome[0].text or "") if outcome else None
        print(case.get("classname"), case.get("name"), verdict,
              frame.group(1) if frame else "-", case.get("time"))
EOF
expected='reference colors.scr pass -
reference hits.scr pass -
reference misses.scr pass -
wrong-color colors.scr pass -
wrong-color hits.scr wrong 12
wrong-color misses.scr pass -
off-by-one colors.scr pass -
off-by-one hits.scr pass -
off-by-one misses.scr wrong 8
never-waits colors.scr timeout -
never-waits hits.scr timeout -
never-waits misses.scr timeout -
crash colors.scr crash -
crash hits.scr pass -
crash misses.scr pass -'
got=$(cut -d' ' -f1-4 "$work/verdicts.txt")
[ "$got" = "$expected" ] || fail "the class's verdicts (SUBMISSION SCRIPT VERDICT FRAME):
$got
expected:
$expected"
# The submission that hangs was stopped at its limit, by the library or the checker.
awk -v t="$timeout" '$1 == "never-waits" && ($5 < t - 0.5 || $5 > t + 5) { bad = bad " " $2 "=" $5 "s" }
  END { if (bad) { print bad; exit 1 } }' "$work/verdicts.txt" >"$work/hang.txt" ||
  fail "never-waits was not stopped at its limit of ${timeout}s:$(cat "$work/hang.txt")"
# The first differing frame is named with its event and script line, and the log's
# first differing line with both lines.
grep -q 'after event 11, script line 2' "$work/class.out" ||
  fail "the summary does not name wrong-color's event 11 on script line 2: $(grep -A3 '^wrong-color on hits' "$work/class.out")"
grep -q 'first differing log line 1: expected "7 miss at (100, -100)", got "7 miss at (100, -99)"' "$work/class.out" ||
  fail "the summary does not show off-by-one's first differing log line: $(grep -A4 '^off-by-one on' "$work/class.out")"
# The crash is named by its signal, or in a sanitizer build by the sanitizer's report.
grep -A1 '^crash on colors.scr' "$work/class.out" | grep -Eq 'SIGSEGV|runtime error|Sanitizer' ||
  fail "the summary does not say how crash crashed: $(grep -A1 '^crash on' "$work/class.out")"

# The Gradescope file: a test per submission and script, each with its score.
python3 - "$work/results.json" <<'EOF' || fail "results.json is not as Gradescope reads it"
import json, sys
r = json.load(open(sys.argv[1]))
tests = r["tests"]
assert len(tests) == 15, len(tests)
for t in tests:
    for field in ("name", "score", "max_score", "status", "output", "visibility"):
        assert field in t, (field, t)
    assert t["max_score"] == 1 and t["score"] == (1 if t["status"] == "passed" else 0), t
passed = [t["name"] for t in tests if t["status"] == "passed"]
assert r["score"] == len(passed) == 9, (r["score"], passed)
assert "wrong-color: hits.scr" not in passed and "reference: hits.scr" in passed, passed
EOF

# The HTML report: the index links every submission's page, whose pictures exist.
for page in index wrong-color off-by-one never-waits crash reference; do
  [ -s "$work/html/$page.html" ] || fail "the HTML report has no $page.html"
done
pictures=$(grep -o 'src="[^"]*"' "$work/html/wrong-color.html" | sed 's/src="//; s/"$//')
[ "$(wc -w <<<"$pictures")" -eq 3 ] || fail "wrong-color's page shows $(wc -w <<<"$pictures") pictures, expected 3"
for p in $pictures; do
  [ "$(pixels_hash "$work/html/$p")" != missing ] || fail "the HTML report's $p is not a picture"
done
diff_dir=$work/runs/wrong-color/hits/difference
[ "$(pixels_hash "$diff_dir/expected.png")" != "$(pixels_hash "$diff_dir/actual.png")" ] ||
  fail "wrong-color's expected and actual pictures are the same"
# The difference is red where "Hit!" stands above the ball (device x 180..210, y 130..140).
red=$(convert "$diff_dir/difference.png" -crop 40x20+175+125 -fill black +opaque red \
        -fill white -opaque red -format '%[fx:mean>0?1:0]' info: 2>/dev/null)
[ "$red" = 1 ] || fail "wrong-color's difference picture shows no red where the text differs"

# ---- What --compare and --tolerance change -------------------------------------
verdicts() {  # options...: the verdicts of wrong-color and off-by-one, one word each
  # A limit that only a hang reaches: the frames a tolerance compares are slow to write
  # and read in a sanitizer build on a busy machine.
  "$check" --reference "$class/reference" --scripts "$scripts" --quiet --timeout 120 \
    --junit "$work/v.xml" "$@" "$class"/submissions/{wrong-color,off-by-one} >/dev/null 2>&1
  python3 -c 'import sys, xml.etree.ElementTree as ET
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    o = [c.get("type") for c in case]
    print(o[0] if o else "pass", end=" ")' "$work/v.xml"
}
#        options                           wrong-color: colors hits misses, off-by-one: ...
while IFS='|' read -r options want; do
  # shellcheck disable=SC2086
  got=$(verdicts $options)
  [ "$got" = "$want" ] || fail "with $options: verdicts '$got', expected '$want'"
done <<'EOF'
--compare log|pass pass pass pass pass wrong 
--compare calls|pass wrong pass pass pass wrong 
--compare frames --tolerance 0,40|pass wrong pass pass pass pass 
--compare frames --tolerance 0,9|pass wrong pass pass pass wrong 
--compare last|pass pass pass pass pass wrong 
EOF

# ---- The reference's runs are cached and reused --------------------------------
for round in first second; do
  "$check" --reference "$class/reference" --scripts "$scripts" --quiet \
    --reference-cache "$work/cache" "$class/submissions/off-by-one" >"$work/$round.out" 2>&1
done
grep -q ', 6 runs in' "$work/first.out" || fail "the first cached check: $(head -1 "$work/first.out"), expected 6 runs"
grep -q ', 3 runs in' "$work/second.out" || fail "the second cached check: $(head -1 "$work/second.out"), expected 3 runs (the reference's reused)"

# ---- Refusals: a script the reference cannot play, a program not linked with TOVIK -
mkdir -p "$work/bad-scripts"
cp "$scripts/hits.scr" "$work/bad-scripts/"
printf 'TOVIK_PERIODIC(3);\r\nnot a statement\r\nTOVIK_MOUSE(0, 0);\r\n' >"$work/bad-scripts/broken.scr"
printf '#!/bin/sh\necho "no library here"\n' >"$work/plain-program"
chmod +x "$work/plain-program"
"$check" --reference "$class/reference" --scripts "$work/bad-scripts" --quiet \
  --junit "$work/refused.xml" "$work/plain-program" >"$work/refused.out" 2>"$work/refused.err"
rc=$?
[ "$rc" -eq 1 ] || fail "a script the reference refuses: exit status $rc, expected 1"
grep -q 'broken.scr: the reference cannot play it: .*broken.scr:2: warning: the playback stopped' "$work/refused.err" ||
  fail "the refused script is not named with its line: $(cat "$work/refused.err")"
python3 -c 'import sys, xml.etree.ElementTree as ET
cases = {c.get("name"): [x.tag + ":" + x.get("type") for x in c] for c in ET.parse(sys.argv[1]).getroot().iter("testcase")}
assert cases == {"broken.scr": ["skipped:refused"], "hits.scr": ["failure:refused"]}, cases' "$work/refused.xml" ||
  fail "the refused script and program are not told apart in the JUnit file"

# ---- The command line -----------------------------------------------------------
while IFS='|' read -r want args; do
  # shellcheck disable=SC2086
  "$check" $args >"$work/cli.out" 2>"$work/cli.err"
  rc=$?
  [ "$rc" -eq "$want" ] || fail "tovik-check $args: exit status $rc, expected $want; $(cat "$work/cli.err")"
done <<EOF
0|--help
2|--bogus
2|--scripts $scripts
2|--reference $class/reference --scripts $scripts --compare pixels
2|--reference $class/reference --scripts $scripts --tolerance 3
1|--reference $work/no-such-program --scripts $scripts
1|--reference $class/reference --scripts $work/no-such-dir
EOF
"$check" --help | grep -q -- '--reference-cache DIR' || fail "--help does not show the options on stdout"

# ---- The game against itself, and with one script event moved ------------------
game=$(cd "$build_dir" && pwd)/beetles-headless
mkdir -p "$work/demo"
cp "$source_dir/examples/demo.scr" "$work/demo/"
"$check" --reference "$game" --scripts "$work/demo" --timeout 120 --quiet "$game" \
  >"$work/game.out" 2>&1 || fail "the game against itself: $(cat "$work/game.out")"
# The first click comes one tick later: the same game, a frame apart from then on.
moved=$work/moved.scr
awk 'NR == 1 && /PERIODIC/ { match($0, /[0-9]+/); n = substr($0, RSTART, RLENGTH)
       printf "TOVIK_PERIODIC(%d);\r\n", n + 1; next } { print }' "$source_dir/examples/demo.scr" >"$moved"
printf '#!/bin/sh\nTOVIK_PLAY=%s exec %s\n' "$moved" "$game" >"$work/moved-game"
chmod +x "$work/moved-game"
"$check" --reference "$game" --scripts "$work/demo" --timeout 120 --quiet \
  --junit "$work/moved.xml" "$work/moved-game" >"$work/moved.out" 2>&1
rc=$?
[ "$rc" -eq 4 ] || fail "the game with a moved event: exit status $rc, expected 4"
"$build_dir/tovik-replay" --quiet "$source_dir/examples/demo.scr" --hashes "$work/demo.hashes"
"$build_dir/tovik-replay" --quiet "$moved" --check "$work/demo.hashes" 2>"$work/replay.err"
want=$(sed -n 's/.*frame \([0-9]*\) differs.*/\1/p' "$work/replay.err")
got=$(sed -n 's/.*first differing frame: \([0-9]*\).*/\1/p' "$work/moved.xml")
[ -n "$want" ] && [ "$got" = "$want" ] ||
  fail "the moved event: tovik-check names frame '$got', tovik-replay --check frame '$want' ($(cat "$work/replay.err"))"

finish check_test

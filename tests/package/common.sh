# Helpers shared by the package test scripts (sourced):  SCRIPT SOURCE_DIR BUILD_DIR WORK_DIR
source_dir=$1 build_dir=$2 work=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work"
# The C compiler and CMake generator of the build under test.
cc=$(sed -n 's/^CMAKE_C_COMPILER:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
generator=$(sed -n 's/^CMAKE_GENERATOR:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
jobs=$(nproc)

# Runs a command with its output in $work/LOG; on failure says so with the log's tail.
step() {
  local log=$work/$1; shift
  if ! "$@" >"$log" 2>&1; then
    fail "$* (exit $?); the end of $log:"
    tail -n 15 "$log" | sed 's/^/    /'
    return 1
  fi
}

# The hash of a picture's pixels (ImageMagick's signature), or "missing".
pixels_hash() { identify -format '%#' "$1" 2>/dev/null || echo missing; }

# The expected last frame of an example after its script (frames.txt: NAME HASH).
expected_hash() { awk -v n="$1" '$1 == n {print $2}' "$source_dir/tests/package/frames.txt"; }

# Runs a headless example unattended through its script and checks its last frame.
#   check_unattended LABEL PROGRAM EXAMPLE
check_unattended() {
  local label=$1 program=$2 example=$3 out=$work/$1.png
  if ! (cd "$work" && TOVIK_PLAY=$source_dir/examples/$example.scr TOVIK_LAST_FRAME=$out \
        "$program" >"$work/$label.out" 2>&1); then
    fail "$label: the unattended run of $program failed; its output:"
    sed 's/^/    /' "$work/$label.out"
    return
  fi
  local got expected
  got=$(pixels_hash "$out")
  expected=$(expected_hash "$example")
  [ "$got" = "$expected" ] ||
    fail "$label: the last frame $out has the pixel hash $got, expected $expected (tests/package/frames.txt)"
}

# For the tests of the unattended run: the program of one mode each (unattended_probe.c);
# private_tmp, which points TMPDIR (where the private copies of scripts go) at a
# directory of the test's own; and run, which runs a command and sets rc and err (its
# stderr).
probe=$build_dir/tests/package/unattended_probe
private_tmp() { mkdir -p "$work/tmp" && export TMPDIR=$work/tmp; }
run() { "$@" >"$work/out.txt" 2>"$work/err.txt"; rc=$?; err=$(cat "$work/err.txt"); }

finish() {
  if [ "$failures" -eq 0 ]; then
    echo "$1: all checks passed"
    exit 0
  fi
  echo "$1: $failures check(s) failed; the work is in $work"
  exit 1
}

# The commands of a document's fenced blocks marked "sh TAG" (```sh TAG), in order.
doc_blocks() {  # FILE TAG
  awk -v tag="$2" '$0 == "```sh " tag {on = 1; next} on && /^```/ {on = 0; next} on' "$1"
}

# A source tree to follow the documents in, as a reader of them would from a copy of
# their own: the source's entries linked, its own build/ (kept between runs, so that
# only changes are built again).
doc_tree() {
  local tree=$build_dir/doc-source entry
  mkdir -p "$tree/build"
  for entry in "$source_dir"/* "$source_dir"/.[!.]*; do
    case ${entry##*/} in build | .git) continue ;; esac
    ln -sfn "$entry" "$tree/${entry##*/}"
  done
  echo "$tree"
}

# Runs the blocks marked TAG of a document as one shell session in the tree, with a
# HOME of its own and none of the variables the document may tell its reader to set.
#   follow_doc LOG DOCUMENT TAG TREE HOME
follow_doc() {
  local log=$1 doc=$2 tag=$3 tree=$4 home=$5
  mkdir -p "$home"
  doc_blocks "$source_dir/$doc" "$tag" >"$work/$log.sh"
  [ -s "$work/$log.sh" ] || { fail "$doc has no blocks marked '$tag'"; return 1; }
  step "$log" env -u PKG_CONFIG_PATH -u CMAKE_PREFIX_PATH -u MANPATH -u LD_LIBRARY_PATH -u NODE_PATH \
    HOME="$home" bash -c 'cd "$1" && set -euxo pipefail && . "$2"' follow "$tree" "$work/$log.sh"
}

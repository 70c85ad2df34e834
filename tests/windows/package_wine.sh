#!/usr/bin/env bash
# The Windows zip as its user uses it (wine_session.sh), unpacked into a new folder:
#  - it holds what README-windows.txt says; every .exe and the DLL import Windows' own
#    DLLs alone; tovik.dll exports the gx_ calls alone; the programs are GUI programs
#    but beetles-headless.exe;
#  - README-windows.txt's gcc lines, as they are there, build examples/hello.c: on the
#    DLL (which then runs under Wine with bin/tovik.dll copied beside it: its window, a
#    click drawn, Ctrl+Q), static, and headless (which plays hello.scr unattended to
#    the Linux build's last frame);
#  - pkg-config finds the libraries where the folder lies;
#  - moved to another folder, the examples' CMakeLists.txt builds with the cross
#    compiler and the CMake package, on the DLL, static and headless, as above.
# Prints the sizes of the zip, tovik.dll and beetles.exe.
set -uo pipefail
. "$(dirname "$0")/wine_common.sh"

name=tovik-$version-win64
zip=$TOVIK_WIN_BUILD/$name.zip
[ -f "$zip" ] || { fail "no $zip (tests/windows/build.sh makes it)"; finish package_wine; }
mkdir -p first && (cd first && unzip -q "$zip") || { fail "cannot unzip $zip"; finish package_wine; }
top=$PWD/first/$name
echo "package_wine: $name.zip $(stat -c %s "$zip") bytes; tovik.dll $(stat -c %s "$top/bin/tovik.dll"), beetles.exe $(stat -c %s "$top/bin/beetles.exe"), beetles-headless.exe $(stat -c %s "$top/bin/beetles-headless.exe")"
hello_hash=$(awk '$1 == "hello" {print $2}' "$src/tests/package/frames.txt")

# ---- What the zip holds ---------------------------------------------------------
for f in README-windows.txt LICENSE include/tovik.h include/tovik_headless.h lib/libtovik.a \
         lib/libtovik.dll.a lib/libtovik-headless.a lib/pkgconfig/tovik.pc \
         lib/pkgconfig/tovik-headless.pc lib/cmake/tovik/tovikConfig.cmake \
         lib/cmake/tovik/tovikConfigVersion.cmake bin/tovik.dll bin/beetles.exe \
         bin/beetles-headless.exe examples/CMakeLists.txt examples/demo.scr \
         examples/checking/catch.c doc/using-tovik.md; do
  [ -e "$top/$f" ] || fail "the zip has no $f"
done
for e in hello bounce notes event_log; do
  for f in "$e.c" "$e.exe"; do [ -e "$top/examples/$f" ] || fail "the zip has no examples/$f"; done
done
for e in hello bounce notes; do [ -e "$top/examples/$e.scr" ] || fail "the zip has no examples/$e.scr"; done

imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
subsystem() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^Subsystem\s*[0-9a-f]*\s*//p'; }
while IFS= read -r -d '' f; do
  for dll in $(imports "$f"); do
    case ${dll,,} in
      kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | msvcrt.dll) ;;
      *) fail "${f#"$top"/} imports $dll, which Windows does not have" ;;
    esac
  done
  case $f in
    *.dll) ;;
    */beetles-headless.exe) [ "$(subsystem "$f")" = "(Windows CUI)" ] || fail "beetles-headless.exe is not a console program" ;;
    *) [ "$(subsystem "$f")" = "(Windows GUI)" ] || fail "${f#"$top"/} is not a GUI program: $(subsystem "$f")" ;;
  esac
done < <(find "$top" \( -name '*.exe' -o -name '*.dll' \) -print0)
exports=$(x86_64-w64-mingw32-objdump -p "$top/bin/tovik.dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/\]/ && !/Table/ {print $NF}')
[ -n "$exports" ] && ! grep -qv '^gx_' <<<"$exports" || fail "tovik.dll exports more than the gx_ calls: $(tr '\n' ' ' <<<"$exports")"

# ---- Running what was built --------------------------------------------------------
# A GUI program of hello.c: its window opens, a click draws its red disc, Ctrl+Q ends it.
canvas_shown() { probe 'TOVIK Graphics' && [ "$(library_pixel 0 0)" = FFFFFF ]; }
disc_drawn() { [ "$(library_pixel 40 -30)" = FF0000 ]; }
check_gui_hello() {  # LABEL DIR EXE
  local label=$1
  (failures=0
   cd "$2" && start_program "$3"
   if wait_until 30 canvas_shown; then
     focus_graphics
     click_library 40 -30
     wait_until 5 disc_drawn || fail "$label: a click at (40, -30) drew no red disc there"
     xdotool key ctrl+q
     ends_cleanly "$pid" "Ctrl+Q in $label" program.err
   else
     fail "$label: no window with a white canvas; stderr: $(tr -d '\r' <program.err | head -n 5)"
     kill "$pid" 2>/dev/null
   fi
   exit "$failures") || failures=$((failures + $?))
}
# A headless program of hello.c plays hello.scr to the last frame of the Linux build.
check_headless_hello() {  # LABEL DIR EXE
  (cd "$2" && TOVIK_PLAY="$top/examples/hello.scr" TOVIK_LAST_FRAME=last.png wine "$3" </dev/null >run.out 2>&1) ||
    { fail "$1: the unattended run failed: $(tr -d '\r' <"$2/run.out" | head -n 5)"; return; }
  local got
  got=$(identify -format '%#' "$2/last.png" 2>/dev/null)
  [ "$got" = "$hello_hash" ] || fail "$1: the last frame's pixel hash is ${got:-missing}, expected the Linux one, $hello_hash"
}

# ---- README-windows.txt's gcc lines -------------------------------------------------
readme_line() {  # the first line of README-windows.txt that starts with the words given
  grep -m 1 "^    $1" "$top/README-windows.txt" | sed 's/^    //'
}
dll_line=$(readme_line 'x86_64-w64-mingw32-gcc -mwindows hello.c')
static_line=$(readme_line 'x86_64-w64-mingw32-gcc -static -mwindows hello.c')
headless_line=$(readme_line 'x86_64-w64-mingw32-gcc -static hello.c')
for line in "$dll_line" "$static_line" "$headless_line"; do
  [ -n "$line" ] || fail "README-windows.txt lacks one of its gcc lines"
done
# As README-windows.txt has them: in the examples folder, or one beside it.
build_line() {  # LABEL DIR LINE
  (cd "$2" && eval "$3") >"$2/build-$1.log" 2>&1 ||
    { fail "$1: '$3' failed: $(head -n 5 "$2/build-$1.log")"; return 1; }
}
rm -f "$top/examples/hello.exe"
if build_line dll "$top/examples" "$dll_line"; then
  imports "$top/examples/hello.exe" | grep -qx 'tovik.dll' || fail "the DLL line's hello.exe does not import tovik.dll"
  cp "$top/bin/tovik.dll" "$top/examples/"
  check_gui_hello "the DLL line's hello.exe" "$top/examples" hello.exe
fi
mkdir -p "$top/static" && cp "$top/examples/hello.c" "$top/static/"
if build_line static "$top/static" "$static_line"; then
  imports "$top/static/hello.exe" | grep -qix 'tovik.dll' && fail "the static line's hello.exe imports tovik.dll"
  check_gui_hello "the static line's hello.exe" "$top/static" hello.exe
fi
if build_line headless "$top/examples" "$headless_line"; then
  check_headless_hello "the headless line's hello-headless.exe" "$top/examples" hello-headless.exe
fi

# ---- pkg-config -------------------------------------------------------------------
export PKG_CONFIG_PATH=$top/lib/pkgconfig
[ "$(pkg-config --variable=libdir tovik 2>/dev/null)" -ef "$top/lib" ] ||
  fail "tovik.pc gives the library directory $(pkg-config --variable=libdir tovik), expected $top/lib"
mkdir -p pc
# shellcheck disable=SC2046
x86_64-w64-mingw32-gcc-posix -static "$top/examples/hello.c" -o pc/hello-headless.exe \
  $(pkg-config --cflags --libs tovik-headless) >pc/build.log 2>&1 || fail "pkg-config tovik-headless: $(head -n 5 pc/build.log)"
[ -f pc/hello-headless.exe ] && check_headless_hello "pkg-config's hello-headless.exe" pc hello-headless.exe
unset PKG_CONFIG_PATH

# ---- The CMake package, from another folder -----------------------------------------
mkdir -p "moved here" && mv "$top" "moved here/" && top="$PWD/moved here/$name"
cat >toolchain.cmake <<'TOOLCHAIN'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
TOOLCHAIN
for backend in tovik tovik-static headless; do
  dir=$PWD/cmake-$backend
  if ! cmake -S "$top/examples" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/toolchain.cmake" \
       -DCMAKE_PREFIX_PATH="$top" -DTOVIK_BACKEND=$backend >"cmake-$backend.log" 2>&1 ||
     ! cmake --build "$dir" >>"cmake-$backend.log" 2>&1; then
    fail "the examples with CMake on $backend: $(grep -m 3 -i -A2 'error' "cmake-$backend.log")"
    continue
  fi
  case $backend in
    tovik)
      imports "$dir/hello.exe" | grep -qx 'tovik.dll' || fail "CMake's hello.exe on tovik::tovik does not import tovik.dll"
      cp "$top/bin/tovik.dll" "$dir/"
      check_gui_hello "CMake's hello.exe on tovik::tovik" "$dir" hello.exe ;;
    tovik-static)
      check_gui_hello "CMake's hello.exe on tovik::tovik-static" "$dir" hello.exe ;;
    headless)
      check_headless_hello "CMake's hello.exe on tovik::headless" "$dir" hello.exe ;;
  esac
done

finish package_wine

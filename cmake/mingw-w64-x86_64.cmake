# CMake toolchain for 64-bit Windows programs, cross-built on Debian with mingw-w64:
#
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DTOVIK_ATLAS_TOOL=$PWD/build/release/tovik-atlas
#
# The compilers are those of the posix thread model (g++-mingw-w64-x86-64-posix): with
# the win32 model GCC 12 has no std::mutex or std::thread. Programs are linked -static, so
# that an exe needs no DLL of the compiler's (libstdc++, libgcc, libwinpthread) and runs
# on any 64-bit Windows, or under Wine, as it is copied.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOVIK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOVIK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOVIK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TOVIK_MINGW_TRIPLET}-windres)
# The "-posix" names hide the triplet from CMake's search for the binary tools.
set(CMAKE_AR ${TOVIK_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TOVIK_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

# Headers and libraries come from the target's root only; programs (the build's tools)
# from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TOVIK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime inside every program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

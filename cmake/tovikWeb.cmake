# The browser build, included by the top-level CMakeLists.txt under emscripten's
# toolchain:
#
#   emcmake cmake -S . -B build/web-obj -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/web-obj
#
# makes the static library tovik_web (tovik::web), whose users link into a web page,
# and the site: index.html (the beetle game) and one page per example program, each
# with its .js and .wasm, and the glyph atlases the pages fetch, in TOVIK_WEB_SITE. The
# atlases are rendered by a native tovik-atlas, named by TOVIK_ATLAS_TOOL (./dev web
# builds it first). The sources are those of every other
# build; only the backend (library/platform/web/) and what the page learns of the
# library (library/web/) are the browser's own.
set(TOVIK_WEB_SITE "${CMAKE_CURRENT_BINARY_DIR}/site" CACHE PATH "Where the web pages are written")
set(tovik_web_dir "${CMAKE_CURRENT_SOURCE_DIR}/library/platform/web")
option(TOVIK_WEB_PROFILING "Keep the wasm's function names in the pages, for a profiler (tests/web/profile.mjs)" OFF)

add_library(tovik_web STATIC ${TOVIK_PLATFORM_SOURCES} ${TOVIK_FILES_SOURCES} ${TOVIK_ATLAS_GLYPH_SOURCES}
  ${TOVIK_LIBRARY_SOURCES} ${TOVIK_NO_ENVIRONMENT_RUN_SOURCES}
  library/web/page_facts.cpp
  library/platform/web/web_backend.cpp
  library/platform/web/web_atlas.cpp)
target_include_directories(tovik_web
  PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/library/include>)
# The wasm features the library and every page are compiled for: 128-bit SIMD, so
# that the compiler vectorises the pixel loops, and bulk memory, so that memcpy and
# memset are single instructions instead of loops or calls out to JavaScript.
# Browsers have both from Chrome 91, Firefox 89 and Safari 16.4 on. A program's own
# sources get them too (PUBLIC here, and in tovik-web.rsp below).
set(tovik_web_features -msimd128 -mbulk-memory)
target_compile_options(tovik_web PUBLIC ${tovik_web_features})

# The page's frame hashes are xxh3's (frame_hash.h), compiled from the system's
# libxxhash header (libxxhash-dev) into the page: the header is copied into this
# build at configure time, where the browser's compiler finds it apart from the
# system's other headers.
find_file(TOVIK_XXHASH_HEADER xxhash.h PATHS /usr/include /usr/local/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TOVIK_XXHASH_HEADER)
  message(FATAL_ERROR "TOVIK's browser build needs xxhash.h (Debian's libxxhash-dev)")
endif()
configure_file(${TOVIK_XXHASH_HEADER} ${CMAKE_CURRENT_BINARY_DIR}/xxhash/xxhash.h COPYONLY)
target_include_directories(tovik_web PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/xxhash)
add_library(tovik::web ALIAS tovik_web)

# The page's scripts, one part of the page each (page.js lists them), in the order
# the page needs them: page.js first, page_start.js last.
set(tovik_web_page_scripts page.js page_turns.js page_windows.js page_menus.js page_script.js
  page_atlas.js page_test_hook.js page_start.js)
list(TRANSFORM tovik_web_page_scripts PREPEND "${tovik_web_dir}/")
list(TRANSFORM tovik_web_page_scripts PREPEND "--pre-js=" OUTPUT_VARIABLE tovik_web_pre_js)

# What every page linked with the library needs: the wasm features above (for a
# program compiled and linked in one command outside CMake, and for a link-time
# optimised one); the wait suspends the program and returns to the browser
# (Asyncify; calls through pointers are instrumented too, so a program may reach
# its wait from a virtual function or a callback, for a somewhat larger wasm; but
# not the allocator and the formatted output, which call through pointers only to
# a new handler and a stream's writer: left in, they would make everything that
# allocates or formats, the drawing above all, check for a suspension); the
# functions the page calls before main (the library's facts are in an object of the
# archive that nothing else refers to); the page's own scripts, and its HTML.
# The same flags are written to tovik-web.rsp for a link outside CMake
# (em++ prog.c libtovik_web.a @tovik-web.rsp -o prog.html).
set(tovik_web_link_flags
  ${tovik_web_features}
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['tovik_web_sleep']"
  "-sASYNCIFY_REMOVE=['operator new(unsigned long)','printf_core','vsnprintf']"
  -sASYNCIFY_STACK_SIZE=16384
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=web
  -sINVOKE_RUN=0
  -sMINIFY_HTML=0  # the page is small; the minifier is not packaged
  "-sEXPORTED_FUNCTIONS=['_main','_tovik_web_library_facts']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','FS']"
  ${tovik_web_pre_js}
  "--shell-file=${tovik_web_dir}/shell.html")
target_link_options(tovik_web INTERFACE ${tovik_web_link_flags})
list(JOIN tovik_web_link_flags "\n" tovik_web_rsp)
file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/tovik-web.rsp" CONTENT "${tovik_web_rsp}\n")
set(tovik_web_page_files ${tovik_web_page_scripts} "${tovik_web_dir}/shell.html")

# tovik_add_web_page(TARGET PAGE SOURCES...): the program of SOURCES as PAGE.html.
function(tovik_add_web_page target page)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE tovik_web)
  if(TARGET tovik_web_atlases)
    add_dependencies(${target} tovik_web_atlases)
  endif()
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${page}
    SUFFIX .html
    LINKER_LANGUAGE CXX
    RUNTIME_OUTPUT_DIRECTORY "${TOVIK_WEB_SITE}"
    LINK_DEPENDS "${tovik_web_page_files}")
  if(TOVIK_WEB_PROFILING)
    target_link_options(${target} PRIVATE --profiling-funcs)
  endif()
endfunction()

if(TOVIK_PROGRAMS AND NOT TOVIK_ATLAS_TOOL)
  message(STATUS "TOVIK: the web pages need a native tovik-atlas (TOVIK_ATLAS_TOOL): only the library is built")
elseif(TOVIK_PROGRAMS)
  tovik_add_atlases(tovik_web_atlases "${TOVIK_WEB_SITE}")
  tovik_add_web_page(tovik_web_game index
    game/main.cpp ${TOVIK_GAME_SOURCES})
  target_include_directories(tovik_web_game PRIVATE game)
  foreach(example ${TOVIK_EXAMPLES})
    tovik_add_web_page(tovik_web_${example} ${example} examples/${example}.c)
  endforeach()
endif()

# ---- Install: the browser library and what a page needs besides ----------------
# Into share/tovik/web (the web component: libtovik-web-dev): libtovik_web.a, tovik.h
# (in include/, apart from the host's headers), the page's scripts and HTML, the glyph
# atlases when a native tovik-atlas renders them here, and tovik-web.rsp, whose paths
# name the installed files: configure with the prefix that the install goes into.
#   emcc -O2 hello.c -I$web/include $web/libtovik_web.a @$web/tovik-web.rsp -o hello.html
include(GNUInstallDirs)
set(tovik_web_install_dir ${CMAKE_INSTALL_DATADIR}/tovik/web)
set(tovik_web_installed ${CMAKE_INSTALL_PREFIX}/${tovik_web_install_dir})
string(REPLACE "${tovik_web_dir}" "${tovik_web_installed}" tovik_web_installed_rsp "${tovik_web_rsp}")
file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/install/tovik-web.rsp" CONTENT "${tovik_web_installed_rsp}\n")
install(TARGETS tovik_web ARCHIVE DESTINATION ${tovik_web_install_dir} COMPONENT web)
install(FILES library/include/tovik.h DESTINATION ${tovik_web_install_dir}/include COMPONENT web)
install(FILES ${tovik_web_page_files} "${CMAKE_CURRENT_BINARY_DIR}/install/tovik-web.rsp"
        DESTINATION ${tovik_web_install_dir} COMPONENT web)
if(TOVIK_ATLAS_TOOL)
  if(NOT TOVIK_PROGRAMS)
    tovik_add_atlases(tovik_web_atlases "${CMAKE_CURRENT_BINARY_DIR}/atlases")
    add_custom_target(tovik_web_installed_atlases ALL)
    add_dependencies(tovik_web_installed_atlases tovik_web_atlases)
    set(tovik_web_atlas_dir "${CMAKE_CURRENT_BINARY_DIR}/atlases")
  else()
    set(tovik_web_atlas_dir "${TOVIK_WEB_SITE}")
  endif()
  install(DIRECTORY "${tovik_web_atlas_dir}/" DESTINATION ${tovik_web_install_dir} COMPONENT web
          FILES_MATCHING PATTERN "*.atlas" PATTERN "atlases.txt")
endif()

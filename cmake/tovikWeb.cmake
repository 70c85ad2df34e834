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
# build; only the backend (library/platform/web/) is the browser's own.
set(TOVIK_WEB_SITE "${CMAKE_CURRENT_BINARY_DIR}/site" CACHE PATH "Where the web pages are written")
set(tovik_web_dir "${CMAKE_CURRENT_SOURCE_DIR}/library/platform/web")

add_library(tovik_web STATIC ${TOVIK_PLATFORM_SOURCES} ${TOVIK_FILES_SOURCES} ${TOVIK_ATLAS_GLYPH_SOURCES}
  ${TOVIK_LIBRARY_SOURCES}
  library/platform/web/web_backend.cpp
  library/platform/web/web_atlas.cpp)
target_include_directories(tovik_web
  PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/library/include>)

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
target_compile_definitions(tovik_web PRIVATE XXH_INLINE_ALL)
add_library(tovik::web ALIAS tovik_web)

# What every page linked with the library needs: the wait suspends the program and
# returns to the browser (Asyncify; calls through pointers are instrumented too, so a
# program may reach its wait from a virtual function or a callback: 30 KB more wasm,
# 9.5 KB gzipped), the page's own script, and its HTML.
# The same flags are written to tovik-web.rsp for a link outside CMake
# (em++ prog.c libtovik_web.a @tovik-web.rsp -o prog.html).
set(tovik_web_link_flags
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['tovik_web_sleep']"
  -sASYNCIFY_STACK_SIZE=16384
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=web
  -sINVOKE_RUN=0
  -sMINIFY_HTML=0  # the page is small; the minifier is not packaged
  "-sEXPORTED_RUNTIME_METHODS=['ccall','FS']"
  "--pre-js=${tovik_web_dir}/web_page.js"
  "--shell-file=${tovik_web_dir}/shell.html")
target_link_options(tovik_web INTERFACE ${tovik_web_link_flags})
list(JOIN tovik_web_link_flags "\n" tovik_web_rsp)
file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/tovik-web.rsp" CONTENT "${tovik_web_rsp}\n")
set(tovik_web_page_files "${tovik_web_dir}/web_page.js;${tovik_web_dir}/shell.html")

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
endfunction()

if(TOVIK_PROGRAMS AND NOT TOVIK_ATLAS_TOOL)
  message(STATUS "TOVIK: the web pages need a native tovik-atlas (TOVIK_ATLAS_TOOL): only the library is built")
elseif(TOVIK_PROGRAMS)
  tovik_add_atlases(tovik_web_atlases "${TOVIK_WEB_SITE}")
  tovik_add_web_page(tovik_web_game index
    game/main.cpp ${TOVIK_GAME_SOURCES})
  target_include_directories(tovik_web_game PRIVATE game)
  foreach(example hello bounce notes event_log)
    tovik_add_web_page(tovik_web_${example} ${example} examples/${example}.c)
  endforeach()
endif()

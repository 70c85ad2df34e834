# What `cmake --install` puts in place, by component; the Debian packages that
# `./dev package` makes (cmake/tovikDebian.cmake) hold one component each:
#   runtime      libtovik1        lib/libtovik.so.1, lib/libtovik-headless.so.1
#   development  libtovik-dev     include/tovik.h, include/tovik_headless.h,
#                                 lib/libtovik{,-headless}.{so,a}, lib/pkgconfig/*.pc,
#                                 lib/cmake/tovik/, share/man/man3/ (tovik(3), a page a call),
#                                 share/doc/tovik/ (README, the guide, the examples)
#   programs     tovik            bin/beetles, bin/beetles-headless, bin/tovik-replay,
#                                 bin/tovik-check, their manual pages
#   web          libtovik-web-dev bin/tovik-atlas and its manual page; the browser library
#                                 itself comes from the emscripten build (cmake/tovikWeb.cmake)
include(CMakePackageConfigHelpers)

# tovik_gzip_file(SOURCE OUT): OUT, SOURCE compressed as Debian compresses its files
# (gzip -9n), made by the default target whenever SOURCE changes.
function(tovik_gzip_file source out)
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "gzip -9nc \"$0\" >\"$1\"" ${source} ${out}
    DEPENDS ${source}
    VERBATIM)
  file(RELATIVE_PATH name ${CMAKE_BINARY_DIR} ${out})
  string(MAKE_C_IDENTIFIER "tovik_gzip_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()

set(tovik_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tovik)
# Each Debian package keeps its documentation in share/doc/PACKAGE; a plain install
# keeps it all in share/doc/tovik.
if(TOVIK_DEBIAN)
  set(tovik_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/libtovik-dev)
else()
  set(tovik_doc_dir ${CMAKE_INSTALL_DOCDIR})
endif()

install(FILES library/include/tovik.h library/include/tovik_headless.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(TARGETS ${TOVIK_LIBRARY_TARGETS} EXPORT tovikTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# ---- Manual pages --------------------------------------------------------------
# tovik(3) and a page a call, generated from the headers (cmake/tovikManPages.cmake);
# the programs' pages are written by hand beside them. Debian's are compressed.
include(cmake/tovikManPages.cmake)
tovik_man_pages(${CMAKE_CURRENT_BINARY_DIR}/man)
install(DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man/man3 DESTINATION ${CMAKE_INSTALL_MANDIR}
        COMPONENT development)

# ---- Programs ------------------------------------------------------------------
# tovik_install_program(TARGET COMPONENT MAN_PAGE): the program in bin/, its page in
# the section its name ends with.
function(tovik_install_program target component page)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[0-9]$" section ${name})
  tovik_man_page_file(${CMAKE_CURRENT_SOURCE_DIR}/${page} installed)
  install(FILES ${installed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()
if(TOVIK_PROGRAMS)
  tovik_install_program(tovik-replay programs tools/tovik-replay.1)
  tovik_install_program(tovik-check programs tools/tovik-check.1)
  tovik_install_program(beetles-headless programs game/beetles-headless.6)
  if(TOVIK_DESKTOP)
    tovik_install_program(beetles programs game/beetles.6)
  endif()
endif()
if(TARGET tovik-atlas)
  tovik_install_program(tovik-atlas web tools/tovik-atlas.1)
endif()

# ---- pkg-config --------------------------------------------------------------
# A program links the shared library with `pkg-config --cflags --libs tovik`; the private
# fields name what the static library needs (`pkg-config --static`).
# The files find the prefix from where they lie, so that an install anywhere works
# (cmake --install --prefix); under /usr they name it, as Debian's own do.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(tovik_pc_prefix /usr)
else()
  file(RELATIVE_PATH tovik_pc_up "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
  string(REGEX REPLACE "/$" "" tovik_pc_up "${tovik_pc_up}")
  set(tovik_pc_prefix "\${pcfiledir}/${tovik_pc_up}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(tovik_pc_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(tovik_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# The modules and libraries the pkg-config files name; libtovik-dev depends on the
# Debian packages that hold them (cmake/tovikDebian.cmake).
set(tovik_pc_common_requires zlib)
set(tovik_pc_headless_requires libxxhash)
set(tovik_pc_desktop_requires x11 xext)
set(tovik_pc_cxx_libs "-lstdc++ -lm")
function(tovik_pkg_config file name description library requires libs)
  set(pc_name ${name})
  set(pc_description ${description})
  set(pc_library ${library})
  list(JOIN requires " " pc_requires_private)
  set(pc_libs_private ${libs})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/tovik.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${file} @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${file}
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endfunction()
tovik_pkg_config(tovik-headless.pc tovik-headless
  "TOVIK graphics-and-event library, headless backend (no display)" tovik-headless
  "${tovik_pc_common_requires};${tovik_pc_headless_requires}" "${tovik_pc_cxx_libs}")
if(TOVIK_DESKTOP)
  tovik_pkg_config(tovik.pc tovik "TOVIK graphics-and-event library, desktop backend" tovik
    "${tovik_pc_common_requires};${tovik_pc_desktop_requires}" "-lfltk ${tovik_pc_cxx_libs}")
endif()

# ---- The CMake package -------------------------------------------------------
install(EXPORT tovikTargets NAMESPACE tovik:: DESTINATION ${tovik_cmake_dir} COMPONENT development)
configure_package_config_file(cmake/tovikConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/tovikConfig.cmake
  INSTALL_DESTINATION ${tovik_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/tovikConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tovikConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/tovikConfigVersion.cmake
              cmake/tovikDependencies.cmake
        DESTINATION ${tovik_cmake_dir} COMPONENT development)

# ---- Documentation and examples ----------------------------------------------
install(FILES README.md docs/using-tovik.md docs/checking.md DESTINATION ${tovik_doc_dir} COMPONENT development)
if(NOT TOVIK_DEBIAN)  # the Debian packages hold them as copyright and changelog.gz
  install(FILES LICENSE CHANGELOG.md DESTINATION ${tovik_doc_dir} COMPONENT development)
endif()
install(FILES examples/hello.c examples/bounce.c examples/notes.c examples/event_log.c
              examples/CMakeLists.txt examples/hello.scr examples/bounce.scr examples/notes.scr
              examples/demo.scr
        DESTINATION ${tovik_doc_dir}/examples COMPONENT development)
install(FILES examples/checking/catch.c examples/checking/CMakeLists.txt
        DESTINATION ${tovik_doc_dir}/examples/checking COMPONENT development)
install(DIRECTORY examples/checking/scripts DESTINATION ${tovik_doc_dir}/examples/checking
        COMPONENT development FILES_MATCHING PATTERN "*.scr")

if(TOVIK_DEBIAN)
  include(cmake/tovikDebian.cmake)
endif()

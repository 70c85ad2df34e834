# What `cmake --install` puts in place, and the Debian package `cpack -G DEB` makes of it:
#   include/tovik.h, include/tovik_headless.h
#   lib/libtovik.{so,a}, lib/libtovik-headless.{so,a}
#   lib/pkgconfig/tovik.pc, lib/pkgconfig/tovik-headless.pc
#   lib/cmake/tovik/   the CMake package: tovik::tovik, tovik::headless (and -static)
#   bin/beetles, bin/tovik-replay, share/man/man1/tovik-replay.1   (with TOVIK_PROGRAMS)
#   share/doc/tovik/   README, the guide, the licence, the changes, the examples
include(CMakePackageConfigHelpers)

set(tovik_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tovik)
set(tovik_doc_dir ${CMAKE_INSTALL_DOCDIR})

install(FILES library/include/tovik.h library/include/tovik_headless.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(TARGETS ${TOVIK_LIBRARY_TARGETS} EXPORT tovikTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TOVIK_PROGRAMS)
  set(tovik_programs tovik-replay)
  if(TOVIK_DESKTOP)
    list(APPEND tovik_programs beetles)
  endif()
  install(TARGETS ${tovik_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  install(FILES tools/tovik-replay.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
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
set(tovik_pc_common_requires "freetype2 fontconfig zlib")
set(tovik_pc_cxx_libs "-lstdc++ -lm")
function(tovik_pkg_config file name description library requires libs)
  set(pc_name ${name})
  set(pc_description ${description})
  set(pc_library ${library})
  set(pc_requires_private ${requires})
  set(pc_libs_private ${libs})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/tovik.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${file} @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${file}
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endfunction()
tovik_pkg_config(tovik-headless.pc tovik-headless
  "TOVIK graphics-and-event library, headless backend (no display)" tovik-headless
  "${tovik_pc_common_requires}" "${tovik_pc_cxx_libs}")
if(TOVIK_DESKTOP)
  tovik_pkg_config(tovik.pc tovik "TOVIK graphics-and-event library, desktop backend" tovik
    "${tovik_pc_common_requires} x11 xext" "-lfltk ${tovik_pc_cxx_libs}")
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
install(FILES README.md LICENSE CHANGELOG.md docs/using-tovik.md DESTINATION ${tovik_doc_dir}
        COMPONENT development)
install(FILES examples/hello.c examples/bounce.c examples/notes.c examples/event_log.c
              examples/CMakeLists.txt examples/hello.scr examples/bounce.scr examples/notes.scr
              examples/demo.scr
        DESTINATION ${tovik_doc_dir}/examples COMPONENT development)

# ---- The Debian package (cpack -G DEB, ./dev package) ------------------------
set(CPACK_PACKAGE_NAME tovik)
set(CPACK_PACKAGE_VENDOR "The TOVIK developers")
set(CPACK_PACKAGE_CONTACT "The TOVIK developers <tovik@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "TOVIK gives a program a fixed drawing window, 24 colors, circles, rectangles, lines and text, a log window, one blocking event call and a Run menu that records and plays back scripts. The package holds the desktop and the headless libraries (shared and static), their headers, pkg-config files and CMake package, the replayer tovik-replay and the beetle game.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
# The package holds what the build would install: configure with -DCMAKE_INSTALL_PREFIX=/usr
# (./dev package does), so that the library directory and the pkg-config files are Debian's.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
# The runtime dependencies are read off the binaries by dpkg-shlibdeps; the faces are the text's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2 | fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pkg-config, libfltk1.3-dev, libfreetype-dev, libfontconfig-dev, zlib1g-dev")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
include(CPack)

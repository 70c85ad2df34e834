# The Debian packages, as `cpack -G DEB` makes them from the install components
# (./dev package configures with -DTOVIK_DEBIAN=ON -DCMAKE_INSTALL_PREFIX=/usr):
#
#   libtovik1         runtime      the shared libraries, with their shlibs and symbols files
#   libtovik-dev      development  headers, static libraries, pkg-config files, the CMake
#                                  package, the manual pages of the interface, the guide
#   tovik             programs     the beetle game and the replayer, with their manual pages
#   libtovik-web-dev  web          the browser library, its page files and glyph atlases,
#                                  and tovik-atlas; made when TOVIK_WEB_BUILD names the
#                                  emscripten build whose web component holds the library
#
# Each package has its copyright file and changelog.Debian.gz in share/doc/PACKAGE.
# Included by cmake/tovikInstall.cmake.
set(TOVIK_DEB_REVISION 1 CACHE STRING "The Debian revision of the packages' version")
set(TOVIK_DEB_MAINTAINER "The TOVIK developers <tovik-developers@example.org>"
    CACHE STRING "The packages' Maintainer, NAME <ADDRESS> (./dev package takes DEBFULLNAME and DEBEMAIL)")
set(TOVIK_WEB_BUILD "" CACHE PATH "An emscripten build of TOVIK whose browser library libtovik-web-dev holds")
set(tovik_deb_version ${PROJECT_VERSION}-${TOVIK_DEB_REVISION})
set(tovik_deb_dir ${CMAKE_CURRENT_BINARY_DIR}/debian)

set(tovik_deb_components runtime development programs)
set(tovik_deb_package_runtime libtovik1)
set(tovik_deb_package_development libtovik-dev)
set(tovik_deb_package_programs tovik)
if(TOVIK_WEB_BUILD)
  list(APPEND tovik_deb_components web)
endif()
set(tovik_deb_package_web libtovik-web-dev)

# ---- What libtovik-dev depends on ----------------------------------------------
# The packages that hold what its pkg-config files name (tovik_pc_*_requires and
# -lfltk, cmake/tovikInstall.cmake) and what its CMake package finds (pkg-config, X11
# with Xext, FLTK: cmake/tovikConfig.cmake.in). The C++ runtime and libm of the
# static libraries come with the compiler. tests/package/debian_packages.sh checks the list
# against the files the packages of the building machine hold.
set(tovik_deb_pc_package_zlib zlib1g-dev)
set(tovik_deb_pc_package_libxxhash libxxhash-dev)
set(tovik_deb_pc_package_x11 libx11-dev)
set(tovik_deb_pc_package_xext libxext-dev)
set(tovik_deb_dev_depends "libtovik1 (= ${tovik_deb_version})" pkg-config)
set(tovik_deb_pc_modules ${tovik_pc_common_requires} ${tovik_pc_headless_requires})
if(TOVIK_DESKTOP)
  list(APPEND tovik_deb_pc_modules ${tovik_pc_desktop_requires})
  list(APPEND tovik_deb_dev_depends libfltk1.3-dev)
endif()
foreach(module ${tovik_deb_pc_modules})
  if(NOT DEFINED tovik_deb_pc_package_${module})
    message(FATAL_ERROR "TOVIK: no Debian package is known for the pkg-config module ${module} (cmake/tovikDebian.cmake)")
  endif()
  list(APPEND tovik_deb_dev_depends ${tovik_deb_pc_package_${module}})
endforeach()
list(JOIN tovik_deb_dev_depends ", " tovik_deb_dev_depends)

# ---- copyright and changelog.Debian.gz ------------------------------------------
# The copyright file in Debian's machine-readable form, its licence text LICENSE's.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE tovik_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" tovik_match "${tovik_license}")
set(tovik_copyright_holder ${CMAKE_MATCH_1})
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" tovik_license_terms "${tovik_license}")
string(STRIP "${tovik_license_terms}" tovik_license_terms)
string(REGEX REPLACE "\n\n" "\n.\n" tovik_license_terms "${tovik_license_terms}")
string(REGEX REPLACE "\n" "\n " tovik_license_terms "${tovik_license_terms}")
file(WRITE ${tovik_deb_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tovik

Files: *
Copyright: ${tovik_copyright_holder}
License: Expat
 ${tovik_license_terms}
")
# One entry, for this version; the changes themselves are in CHANGELOG.md (the
# guide's directory, /usr/share/doc/libtovik-dev). The date honours SOURCE_DATE_EPOCH.
string(TIMESTAMP tovik_deb_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${tovik_deb_dir}/changelog
"tovik (${tovik_deb_version}) unstable; urgency=medium

  * Version ${PROJECT_VERSION}: see CHANGELOG.md in /usr/share/doc/libtovik-dev.

 -- ${TOVIK_DEB_MAINTAINER}  ${tovik_deb_date}
")
tovik_gzip_file(${tovik_deb_dir}/changelog ${tovik_deb_dir}/changelog.Debian.gz)
foreach(component ${tovik_deb_components})
  install(FILES ${tovik_deb_dir}/copyright ${tovik_deb_dir}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${tovik_deb_package_${component}}
          COMPONENT ${component})
endforeach()
# The changes of every version, under the name Debian gives an upstream changelog.
tovik_gzip_file(${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md ${tovik_deb_dir}/changelog.gz)
install(FILES ${tovik_deb_dir}/changelog.gz DESTINATION ${tovik_doc_dir} COMPONENT development)
# The browser library is an archive of WebAssembly objects, the same on every
# architecture: lintian takes any archive for the machine's code.
file(WRITE ${tovik_deb_dir}/lintian-overrides-web
"# libtovik_web.a holds WebAssembly objects for emscripten, not the machine's code.
libtovik-web-dev: arch-dependent-file-in-usr-share [usr/share/tovik/web/libtovik_web.a]
libtovik-web-dev: no-code-sections [usr/share/tovik/web/libtovik_web.a]
")
install(FILES ${tovik_deb_dir}/lintian-overrides-web DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME libtovik-web-dev COMPONENT web)

# ---- The symbols file of libtovik1 -----------------------------------------------
# Every symbol the shared libraries export (the gx_ and tvh_ calls, cmake/tovik.map),
# each since this version; written after the libraries are linked.
set(tovik_deb_shared_libraries "")
foreach(target ${TOVIK_LIBRARY_TARGETS})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    list(APPEND tovik_deb_shared_libraries $<TARGET_FILE:${target}>)
  endif()
endforeach()
add_custom_command(OUTPUT ${tovik_deb_dir}/symbols
  COMMAND ${CMAKE_COMMAND} -DOUT=${tovik_deb_dir}/symbols -DPACKAGE=libtovik1
          -DDEV_PACKAGE=libtovik-dev -DVERSION=${PROJECT_VERSION} -DNM=${CMAKE_NM}
          "-DLIBRARIES=${tovik_deb_shared_libraries}" -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/tovikSymbols.cmake
  DEPENDS ${tovik_deb_shared_libraries} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/tovikSymbols.cmake
  COMMENT "Writing the symbols file of libtovik1"
  VERBATIM)
add_custom_target(tovik_debian_symbols ALL DEPENDS ${tovik_deb_dir}/symbols)

# ---- CPack -----------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovik)
set(CPACK_PACKAGE_VENDOR "The TOVIK developers")
# Each package's description is its own, synopsis first: CPack puts a summary of its
# own before them unless it is CPack's default one.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_PACKAGE_CONTACT "${TOVIK_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOVIK_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TOVIK_DEB_REVISION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${tovik_deb_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/tovikDebianTriggers.cmake)
# The packages' own components, and the browser library's from the emscripten build.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_CURRENT_BINARY_DIR};tovik;ALL;/")
if(TOVIK_WEB_BUILD)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${TOVIK_WEB_BUILD};tovik;ALL;/")
endif()

set(tovik_deb_about "TOVIK gives a program a fixed drawing window with the origin at its centre, 24
named colors, filled circles, rectangles, lines and text, a scrolling log
window, one blocking call that returns the next click, character, tick or
quit, and a Run menu that animates, halts and single-steps the program, logs
its drawing calls, and records its input to a script or plays one back.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtovik1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${tovik_deb_dir}/symbols)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "small graphics-and-event library for teaching
${tovik_deb_about}

This package holds the shared libraries: the desktop one (libtovik.so.1,
on FLTK and X11) and the headless one (libtovik-headless.so.1), which runs a
program with no display, for example unattended from a script.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtovik-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${tovik_deb_dev_depends}")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "small graphics-and-event library for teaching - development files
${tovik_deb_about}

This package holds what building programs on TOVIK needs: the headers
tovik.h and tovik_headless.h, the static libraries, the pkg-config files
tovik and tovik-headless, the CMake package tovik, the manual pages of the
interface (tovik(3) and a page for each call), the guide and the examples.")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME tovik)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
# The game links libtovik.so.1 of this build, which dpkg-shlibdeps finds there but knows
# no package of: the dependency is named here.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "libtovik1 (= ${tovik_deb_version})")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_CURRENT_BINARY_DIR})
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "beetle-squashing game, script replayer and program checker on TOVIK
Twenty-five beetles crawl about a green field, and the player squashes them
by clicking; faster beetles and higher levels score more. The game is
built on TOVIK, a small graphics-and-event library, whose Run menu records
a game to a script and plays it back.

This package holds the game, beetles, and beetles-headless, the same game
with no display; tovik-replay, which replays the game from a script and saves
its frames, hashes or state; and tovik-check, which checks a class of TOVIK
programs against a reference, frame by frame, with JUnit, Gradescope and HTML
reports.")

set(CPACK_DEBIAN_WEB_PACKAGE_NAME libtovik-web-dev)
set(CPACK_DEBIAN_WEB_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_WEB_PACKAGE_SHLIBDEPS ON)
# emscripten to link a page; the faces tovik-atlas renders.
set(CPACK_DEBIAN_WEB_PACKAGE_DEPENDS "emscripten, fonts-liberation2")
set(CPACK_DEBIAN_WEB_DESCRIPTION "small graphics-and-event library for teaching - web pages
${tovik_deb_about}

This package builds TOVIK programs as web pages with emscripten: the
browser library, the page's scripts and HTML, the glyph atlases a page
fetches, in /usr/share/tovik/web, and tovik-atlas, which renders the atlases.")

include(CPack)

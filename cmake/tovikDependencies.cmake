# The libraries under TOVIK, as imported targets, found the same way by the build and by
# the installed CMake package (tovikConfig.cmake), which needs them for the static
# libraries: zlib (the PNG output and the PNG reader of the frames a check compares
# with, and the glyph atlases built into the libraries, which are zlib streams); for the
# headless library libxxhash (the frame hashes' XXH3, frame_hash.h); FLTK and X11 when
# TOVIK_WITH_DESKTOP says the desktop library's are wanted; FreeType and fontconfig when
# TOVIK_WITH_GLYPH_TOOLS says tovik-atlas is built (it renders the atlases with them; no
# library needs them); libpng when TOVIK_WITH_TESTS says the tests are built (they read
# and write PNG files with it, a reader and writer apart from the library's own; no
# library needs it). Sets TOVIK_DEPENDENCIES_MISSING to what was not found.
#
# FLTK is found by its header and its library. FLTK's own CMake package, and CMake's
# FindFLTK module, which loads that package when it finds it, refer to the fluid program,
# which Debian's libfltk1.3-dev only recommends: without fluid both stop with an error.
set(TOVIK_DEPENDENCIES_MISSING "")

find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  set(tovik_modules zlib libxxhash)
  if(TOVIK_WITH_GLYPH_TOOLS)
    list(APPEND tovik_modules freetype2 fontconfig)
  endif()
  if(TOVIK_WITH_TESTS)
    list(APPEND tovik_modules libpng)
  endif()
  foreach(module ${tovik_modules})
    string(TOUPPER "TOVIK_${module}" prefix)
    string(REPLACE "FREETYPE2" "FREETYPE" prefix "${prefix}")
    pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${module})
    if(NOT ${prefix}_FOUND)
      list(APPEND TOVIK_DEPENDENCIES_MISSING "${module} (pkg-config)")
    endif()
  endforeach()
else()
  list(APPEND TOVIK_DEPENDENCIES_MISSING pkg-config)
endif()

if(TOVIK_WITH_DESKTOP)
  find_package(X11 QUIET)
  find_path(TOVIK_FLTK_INCLUDE_DIR FL/Fl.H)
  find_library(TOVIK_FLTK_LIBRARY fltk)
  mark_as_advanced(TOVIK_FLTK_INCLUDE_DIR TOVIK_FLTK_LIBRARY)
  if(NOT X11_FOUND OR NOT X11_Xext_FOUND)
    list(APPEND TOVIK_DEPENDENCIES_MISSING "X11 and its Xext extension library")
  elseif(NOT TOVIK_FLTK_INCLUDE_DIR OR NOT TOVIK_FLTK_LIBRARY)
    list(APPEND TOVIK_DEPENDENCIES_MISSING "FLTK 1.3 (FL/Fl.H and libfltk)")
  elseif(NOT TARGET tovik::fltk)
    add_library(tovik::fltk UNKNOWN IMPORTED GLOBAL)
    set_target_properties(tovik::fltk PROPERTIES
      IMPORTED_LOCATION "${TOVIK_FLTK_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${TOVIK_FLTK_INCLUDE_DIR}"
      INTERFACE_LINK_LIBRARIES "X11::X11;X11::Xext")
  endif()
endif()

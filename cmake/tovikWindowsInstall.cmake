# What `cmake --install` of the Windows build puts in place: the contents of the zip
# that ./dev windows makes (build/windows/tovik-VERSION-win64.zip), relocatable:
#   include/tovik.h, include/tovik_headless.h
#   lib/libtovik.a, lib/libtovik.dll.a, lib/libtovik-headless.a
#   lib/pkgconfig/tovik.pc, lib/pkgconfig/tovik-headless.pc
#   lib/cmake/tovik/   the CMake package: tovik::tovik (the DLL), tovik::headless, and
#                      tovik::tovik-static, tovik::headless-static
#   bin/tovik.dll, bin/beetles.exe, bin/beetles-headless.exe
#   examples/          the examples' sources, scripts, CMakeLists.txt and .exe;
#                      checking/, the checking example's class
#   README-windows.txt, LICENSE, doc/
include(CMakePackageConfigHelpers)

install(FILES library/include/tovik.h library/include/tovik_headless.h DESTINATION include)
install(TARGETS tovik_win32 tovik_win32_shared tovik_win_headless EXPORT tovikTargets
        RUNTIME DESTINATION bin ARCHIVE DESTINATION lib INCLUDES DESTINATION include)

# ---- pkg-config ----------------------------------------------------------------
# The prefix is found from where the file lies. tovik: the DLL through its import
# library, or with --static (and -static) libtovik.a; tovik-headless: the static
# library alone, which a program links -static.
set(tovik_pc_prefix "\${pcfiledir}/../..")
set(tovik_pc_LIBDIR "\${prefix}/lib")
set(tovik_pc_INCLUDEDIR "\${prefix}/include")
set(tovik_win_pc_system "-luser32 -lgdi32 -ladvapi32")
function(tovik_win_pkg_config file name description libs libs_private)
  set(pc_name ${name})
  set(pc_description ${description})
  set(pc_libs ${libs})
  set(pc_libs_private ${libs_private})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/tovikWindows.pc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${file} @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${file} DESTINATION lib/pkgconfig)
endfunction()
tovik_win_pkg_config(tovik.pc tovik "TOVIK graphics-and-event library, Windows desktop"
  "-ltovik" "-lstdc++ ${tovik_win_pc_system}")
tovik_win_pkg_config(tovik-headless.pc tovik-headless
  "TOVIK graphics-and-event library, headless backend (no display)"
  "-ltovik-headless -lstdc++ ${tovik_win_pc_system}" "")

# ---- The CMake package -----------------------------------------------------------
install(EXPORT tovikTargets NAMESPACE tovik:: DESTINATION lib/cmake/tovik)
configure_package_config_file(cmake/tovikWindowsConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/tovikConfig.cmake INSTALL_DESTINATION lib/cmake/tovik)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/tovikConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tovikConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/tovikConfigVersion.cmake
        DESTINATION lib/cmake/tovik)

# ---- Programs, examples, documents -----------------------------------------------
if(TOVIK_PROGRAMS)
  install(TARGETS beetles beetles-headless RUNTIME DESTINATION bin)
  install(TARGETS ${TOVIK_EXAMPLES} RUNTIME DESTINATION examples)
endif()
install(FILES examples/hello.c examples/bounce.c examples/notes.c examples/event_log.c
              examples/CMakeLists.txt examples/hello.scr examples/bounce.scr examples/notes.scr
              examples/demo.scr
        DESTINATION examples)
# The checking example's class, which the examples' CMakeLists.txt builds too.
install(FILES examples/checking/catch.c examples/checking/CMakeLists.txt
        DESTINATION examples/checking)
install(DIRECTORY examples/checking/scripts DESTINATION examples/checking)
install(FILES docs/README-windows.txt LICENSE DESTINATION .)
install(FILES README.md CHANGELOG.md docs/using-tovik.md docs/checking.md DESTINATION doc)

# The manual pages of the interface, generated from the headers' comments by
# tovik-manpages (tools/manpages.cpp): tovik(3), the overview with the colors, the keys,
# the Run menu and the headless library's environment (from tovik_headless.h), and a
# page for every call of tovik.h. Included by cmake/tovikInstall.cmake.
#
# With TOVIK_DEBIAN the pages are compressed as Debian installs them (gzip -9n).

add_executable(tovik-manpages tools/manpages.cpp tools/man_pages.cpp)
target_include_directories(tovik-manpages PRIVATE tools)

# tovik_man_pages(DIR): the target tovik_man_pages, which writes the pages into DIR/man3
# whenever a header or the generator changes.
function(tovik_man_pages dir)
  set(headers ${CMAKE_CURRENT_SOURCE_DIR}/library/include/tovik.h
              ${CMAKE_CURRENT_SOURCE_DIR}/library/include/tovik_headless.h)
  set(commands COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}/man3
               COMMAND tovik-manpages --version ${PROJECT_VERSION} ${headers} ${dir}/man3)
  if(TOVIK_DEBIAN)
    list(APPEND commands COMMAND sh -c "gzip -9nf \"$0\"/*.3" ${dir}/man3)
  endif()
  add_custom_command(OUTPUT ${dir}/man3.stamp
    ${commands}
    COMMAND ${CMAKE_COMMAND} -E touch ${dir}/man3.stamp
    DEPENDS tovik-manpages ${headers}
    COMMENT "Writing the manual pages of tovik.h into ${dir}/man3"
    VERBATIM)
  add_custom_target(tovik_man_pages ALL DEPENDS ${dir}/man3.stamp)
endfunction()

# tovik_man_page_file(PAGE VARIABLE): sets VARIABLE to the file to install for the
# hand-written page PAGE: PAGE itself, or with TOVIK_DEBIAN its compressed copy.
function(tovik_man_page_file page variable)
  if(NOT TOVIK_DEBIAN)
    set(${variable} ${page} PARENT_SCOPE)
    return()
  endif()
  get_filename_component(name ${page} NAME)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/man/${name}.gz)
  tovik_gzip_file(${page} ${out})
  set(${variable} ${out} PARENT_SCOPE)
endfunction()

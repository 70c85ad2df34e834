# Run by cpack after it made the packages (CPACK_POST_BUILD_SCRIPTS, cmake/tovikDebian.cmake):
# the package of the shared libraries activates libc's ldconfig trigger, as Debian asks,
# instead of the postinst and postrm that call ldconfig, which CPack writes for it.
foreach(deb ${CPACK_PACKAGE_FILES})
  get_filename_component(name ${deb} NAME)
  if(NOT name MATCHES "^libtovik1_")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/libtovik1-triggers)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${deb} ${tree} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tovikDebianTriggers: dpkg-deb could not unpack ${deb}")
  endif()
  file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  file(WRITE ${tree}/DEBIAN/triggers "activate-noawait ldconfig\n")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${tree} ${deb}
                  OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tovikDebianTriggers: dpkg-deb could not pack ${deb} again")
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()

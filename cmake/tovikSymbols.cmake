# Writes the Debian symbols file of shared libraries: every symbol each exports, since
# VERSION. Run by cmake/tovikDebian.cmake as
#   cmake -DOUT=FILE -DPACKAGE=NAME -DDEV_PACKAGE=NAME -DVERSION=V -DNM=nm
#         -DLIBRARIES=LIB;... -P tovikSymbols.cmake
set(text "")
foreach(library ${LIBRARIES})
  execute_process(COMMAND objdump -p ${library} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT dynamic MATCHES "SONAME +([^\n ]+)")
    message(FATAL_ERROR "tovikSymbols: no SONAME in ${library}")
  endif()
  string(APPEND text "${CMAKE_MATCH_1} ${PACKAGE} #MINVER#\n* Build-Depends-Package: ${DEV_PACKAGE}\n")
  execute_process(COMMAND ${NM} -D --defined-only --format=posix ${library}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tovikSymbols: ${NM} could not read ${library}")
  endif()
  string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_]* [TDBRVW] " names "${symbols}")
  list(TRANSFORM names REPLACE "^\n?([A-Za-z0-9_]+) .*" "\\1")
  list(SORT names)
  foreach(name ${names})
    string(APPEND text " ${name}@Base ${VERSION}\n")
  endforeach()
endforeach()
file(WRITE ${OUT} "${text}")

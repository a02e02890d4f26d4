# Installs the build into PREFIX, then runs the installed translator with no
# plug-in setting: --help must work, and when the U3D and 3D PDF plug-ins are
# installed, FIXTURE must convert.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE installed OUTPUT_QUIET ERROR_VARIABLE install_said)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (is the whole tree built?): ${install_said}")
endif()
set(exe ${PREFIX}/bin/zuno-translate)
execute_process(COMMAND ${exe} --help RESULT_VARIABLE help OUTPUT_QUIET)
if(NOT help EQUAL 0)
  message(FATAL_ERROR "installed zuno-translate --help failed: ${help}")
endif()
if(NOT EXISTS ${PREFIX}/lib/zuno/ZUNOU3DBase.so OR NOT EXISTS ${PREFIX}/lib/zuno/ZUNO3DPDFBase.so
   OR NOT EXISTS ${FIXTURE})
  message(STATUS "plug-ins or fixture absent: conversion not checked")
  file(REMOVE_RECURSE ${PREFIX})
  return()
endif()
execute_process(COMMAND ${exe} --quiet ${FIXTURE} ${PREFIX}/out.pdf
  RESULT_VARIABLE converted ERROR_VARIABLE said)
if(NOT converted EQUAL 0 OR NOT EXISTS ${PREFIX}/out.pdf)
  message(FATAL_ERROR "installed zuno-translate could not convert: ${said}")
endif()
file(REMOVE_RECURSE ${PREFIX})

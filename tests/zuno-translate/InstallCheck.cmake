# Installs the build into PREFIX, then uses the installed tree as other
# programs do, with no plug-in setting:
# - the installed translator: --help must work, and when the U3D and 3D PDF
#   plug-ins are installed, FIXTURE must convert;
# - the host example HOST_SOURCE, built through find_package(ZUNO) and, where
#   pkg-config is present, through zuno.pc: each must translate EXAMPLE (when
#   the mesh plug-in is installed) or FIXTURE into a 3D PDF.
# SANITIZE: the installed libraries carry the sanitizers, so the host must too.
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
foreach(installed_file lib/cmake/ZUNO/ZUNOConfig.cmake lib/cmake/ZUNO/ZUNOTargets.cmake lib/pkgconfig/zuno.pc
        include/zuno/ZUNOTranslator.h include/zuno/ZUNOScene.h include/zuno/ZUNOResult.h)
  if(NOT EXISTS ${PREFIX}/${installed_file})
    message(FATAL_ERROR "the installed tree lacks ${installed_file}")
  endif()
endforeach()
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

# The host translates the bundled truck when the mesh plug-in is there.
set(host_input ${FIXTURE})
if(EXISTS ${PREFIX}/lib/zuno/ZUNOMeshBase.so AND EXISTS ${EXAMPLE})
  set(host_input ${EXAMPLE})
endif()
set(host_flags "")
if(SANITIZE)
  set(host_flags "-fsanitize=address,undefined")
endif()
# Runs the built host `program` on host_input and checks that a PDF came out.
function(check_host program how)
  set(output ${PREFIX}/host-${how}.pdf)
  execute_process(COMMAND ${program} ${host_input} ${output} RESULT_VARIABLE ran OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT ran EQUAL 0 OR NOT EXISTS ${output})
    message(FATAL_ERROR "the host built with ${how} could not translate ${host_input}: ${ran} ${out} ${err}")
  endif()
  file(READ ${output} head LIMIT 5 HEX)
  if(NOT head STREQUAL "255044462d")  # "%PDF-"
    message(FATAL_ERROR "the host built with ${how} wrote no PDF (it begins with the bytes ${head})")
  endif()
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${PREFIX}/host-build -G "${GENERATOR}"
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${PREFIX}
    "-DCMAKE_CXX_FLAGS=${host_flags}" "-DCMAKE_EXE_LINKER_FLAGS=${host_flags}"
  RESULT_VARIABLE configured OUTPUT_QUIET ERROR_VARIABLE configure_said)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the host does not configure against the installed package: ${configure_said}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${PREFIX}/host-build
  RESULT_VARIABLE built OUTPUT_VARIABLE build_said ERROR_VARIABLE build_err)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the host does not build against the installed package: ${build_said} ${build_err}")
endif()
check_host(${PREFIX}/host-build/zuno-host find_package)

find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${PREFIX}/lib/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs zuno RESULT_VARIABLE asked OUTPUT_VARIABLE pc_flags
    ERROR_VARIABLE pc_said OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT asked EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know the installed zuno.pc: ${pc_said}")
  endif()
  separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
  separate_arguments(host_flag_list UNIX_COMMAND "${host_flags}")
  execute_process(COMMAND ${CXX} -std=c++17 ${host_flag_list} ${HOST_SOURCE}/host.cpp ${pc_flags}
      -o ${PREFIX}/zuno-host-pc
    RESULT_VARIABLE compiled ERROR_VARIABLE compile_said)
  if(NOT compiled EQUAL 0)
    message(FATAL_ERROR "the host does not build with pkg-config's flags (${pc_flags}): ${compile_said}")
  endif()
  check_host(${PREFIX}/zuno-host-pc pkg-config)
else()
  message(STATUS "pkg-config absent: zuno.pc not checked")
endif()
file(REMOVE_RECURSE ${PREFIX})

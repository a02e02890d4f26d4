# zuno_add_module(NAME SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...]
#                  [EXPORT_DEFINE MACRO] [PACKAGE])
# Builds a module NAME.m as a shared library called NAME (no "lib" prefix), so the
# framework can load it by that name. Public headers live in NAME.m/include.
# PACKAGE: other programs may link the module; it is installed with its headers
# (include/zuno) into the CMake package ZUNO as ZUNO::<NAME without "ZUNO">.
function(zuno_add_module name)
  cmake_parse_arguments(ARG "PACKAGE" "EXPORT_DEFINE" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" IMPORT_PREFIX "")
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:include/zuno>)
  if(ARG_EXPORT_DEFINE)
    target_compile_definitions(${name} PRIVATE ${ARG_EXPORT_DEFINE})
  endif()
  if(ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  endif()
  if(ARG_PRIVATE_DEPENDS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPENDS})
  endif()
  if(NOT WIN32)
    # Find sibling modules in the same folder once installed.
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  if(ARG_PACKAGE)
    string(REGEX REPLACE "^ZUNO" "" short_name ${name})
    set_target_properties(${name} PROPERTIES EXPORT_NAME ${short_name})
    add_library(ZUNO::${short_name} ALIAS ${name})
    install(TARGETS ${name} EXPORT ZUNOTargets
      LIBRARY DESTINATION lib/zuno RUNTIME DESTINATION bin ARCHIVE DESTINATION lib/zuno)
    install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION include/zuno)
  else()
    install(TARGETS ${name} LIBRARY DESTINATION lib/zuno RUNTIME DESTINATION bin ARCHIVE DESTINATION lib/zuno)
  endif()
endfunction()

# The installed tree as other programs use it: the modules marked PACKAGE
# (see ZUNOModule.cmake) with their headers in include/zuno, the CMake package
#   find_package(ZUNO)  ->  ZUNO::Base, ZUNO::Plexon, ZUNO::PlexonScene,
#                           ZUNO::3DPDFBase, ZUNO::Render (where built)
# in lib/cmake/ZUNO, and lib/pkgconfig/zuno.pc for hosts built without CMake.
# The plug-ins stay in lib/zuno, where ZUNOPlexon finds them by name.
include(CMakePackageConfigHelpers)

set(zuno_package_dir lib/cmake/ZUNO)
install(EXPORT ZUNOTargets NAMESPACE ZUNO:: DESTINATION ${zuno_package_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZUNOConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/ZUNOConfig.cmake INSTALL_DESTINATION ${zuno_package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/ZUNOConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/ZUNOConfig.cmake ${CMAKE_BINARY_DIR}/package/ZUNOConfigVersion.cmake
  DESTINATION ${zuno_package_dir})

# The modules have no "lib" prefix, so the .pc file names them by path.
if(WIN32)
  set(ZUNO_PC_LIBRARY_SUFFIX ${CMAKE_IMPORT_LIBRARY_SUFFIX})
  set(ZUNO_PC_RUN_PATH "")
else()
  set(ZUNO_PC_LIBRARY_SUFFIX ${CMAKE_SHARED_LIBRARY_SUFFIX})
  set(ZUNO_PC_RUN_PATH "-Wl,-rpath,\${libdir}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/zuno.pc.in ${CMAKE_BINARY_DIR}/package/zuno.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/zuno.pc DESTINATION lib/pkgconfig)

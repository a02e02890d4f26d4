# nlohmann-json, header-only: the Debian package's CMake target on Linux. A
# cross build has no copy of its own, so it uses the same header from the
# build machine, copied alone into the build tree (adding all of /usr/include
# would put the build machine's C library before the target's).
if(TARGET zuno_json)
  return()
endif()
add_library(zuno_json INTERFACE)
find_package(nlohmann_json 3.2 QUIET)
if(nlohmann_json_FOUND)
  target_link_libraries(zuno_json INTERFACE nlohmann_json::nlohmann_json)
  return()
endif()
find_path(ZUNO_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT ZUNO_NLOHMANN_JSON_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev")
endif()
file(COPY ${ZUNO_NLOHMANN_JSON_DIR}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/nlohmann-json-include)
target_include_directories(zuno_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/nlohmann-json-include)

# ZUNOTextureImages: texture pictures through libpng and libjpeg, for the
# renderer and the mesh plug-in (the two modules that decode pixels). Either
# may come first; the library is made once. Sets nothing when the libraries
# are missing: the callers ask `if(TARGET ZUNOTextureImages)`.
if(NOT TARGET ZUNOTextureImages)
  find_package(PNG QUIET)
  find_package(JPEG QUIET)
  if(PNG_FOUND AND JPEG_FOUND AND NOT WIN32)
    add_library(ZUNOTextureImages STATIC ${PROJECT_SOURCE_DIR}/ZUNORender.m/src/ZUNOTextureImage.cpp)
    set_target_properties(ZUNOTextureImages PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(ZUNOTextureImages PUBLIC ${PROJECT_SOURCE_DIR}/ZUNORender.m/include)
    target_link_libraries(ZUNOTextureImages PUBLIC ZUNO::PlexonScene PRIVATE PNG::PNG JPEG::JPEG)
  endif()
endif()

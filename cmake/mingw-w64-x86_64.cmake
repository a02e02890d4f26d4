# Cross build for Windows x86-64 with Debian's mingw-w64 (posix threads flavour).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZUNO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZUNO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZUNO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZUNO_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZUNO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Run cross-built test programs through wine when CTest asks.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/wine)
# The runtime DLLs of the compiler are linked in, so the outputs run without them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
# The plug-ins over libraries that Debian ships only for Linux are left out.
foreach(zuno_linux_only ZUNO_BUILD_MESH ZUNO_BUILD_CAD ZUNO_BUILD_PDFSCAN ZUNO_BUILD_RENDER)
  set(${zuno_linux_only} OFF CACHE BOOL "Not available in the Windows cross build")
endforeach()
# zlib goes into each DLL: no zlib1.dll to ship, and no other copy answers for it.
set(ZLIB_USE_STATIC_LIBS ON)

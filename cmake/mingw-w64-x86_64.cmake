# Cross build for 64-bit Windows with the mingw-w64 toolchain (Debian: g++-mingw-w64-x86-64):
#
#   cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#   cmake --build build-mingw --target kalvo kalvo-check kalvo-lsp
#
# Each of kalvo.exe, kalvo-check.exe and kalvo-lsp.exe is one file that needs no DLL
# beside it: the C and C++ runtimes of the compiler are linked in statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KALVO_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Prefix of the mingw-w64 tools")
find_program(CMAKE_C_COMPILER NAMES ${KALVO_MINGW_PREFIX}-gcc ${KALVO_MINGW_PREFIX}-gcc-posix
             REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KALVO_MINGW_PREFIX}-g++ ${KALVO_MINGW_PREFIX}-g++-posix
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KALVO_MINGW_PREFIX}-windres)

# The JSON library of kalvo-lsp (Debian's nlohmann-json3-dev) is headers only and the
# same for every target, but it lives in the build machine's /usr, where nothing else is
# fit for the target. Its CMake package and headers are copied alone into a root of their
# own in the build folder, which is searched after the target's.
set(KALVO_HOST_JSON_ROOT ${CMAKE_BINARY_DIR}/host-json)
if(EXISTS /usr/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake AND
   EXISTS /usr/include/nlohmann/json.hpp)
  file(COPY /usr/share/cmake/nlohmann_json DESTINATION ${KALVO_HOST_JSON_ROOT}/usr/share/cmake)
  file(COPY /usr/include/nlohmann DESTINATION ${KALVO_HOST_JSON_ROOT}/usr/include)
endif()

# Look for libraries and headers of the target only, programs of the build machine only.
set(CMAKE_FIND_ROOT_PATH /usr/${KALVO_MINGW_PREFIX} ${KALVO_HOST_JSON_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

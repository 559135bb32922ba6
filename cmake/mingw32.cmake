# Toolchain of the windows build: 32-bit Windows through mingw-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(DOVI_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${DOVI_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DOVI_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${DOVI_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DOVI_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static: the executables run from any folder of a Windows machine without DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs of this build run under Wine; the wrapper sets up the environment of every run.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

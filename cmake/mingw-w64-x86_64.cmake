# Cross build for 64-bit Windows with Debian's mingw-w64 (package
# g++-mingw-w64-x86-64), used by scripts/windows:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Test programs run under wine where it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(vesk_mingw x86_64-w64-mingw32)
# The posix thread variant: the default win32 one has no std::thread.
set(CMAKE_C_COMPILER ${vesk_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${vesk_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${vesk_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${vesk_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry the C++ runtime and the threads library inside, so they
# start without DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(VESK_WINE wine)
if(VESK_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VESK_WINE})
endif()
# The fab package's zip deflates through zlib, linked in whole so that the
# program needs no zlib1.dll beside it.
set(ZLIB_USE_STATIC_LIBS ON)

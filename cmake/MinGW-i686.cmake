# Toolchain for the desktop uninstaller: 32-bit Windows on x86 through Debian's MinGW-w64
# cross compiler (gcc-mingw-w64-i686). Headers and libraries come only from its sysroot.
# Debian names the compiler by its thread model; the plain name is an alternative to them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
find_program(KS_MINGW_CXX NAMES i686-w64-mingw32-g++ i686-w64-mingw32-g++-win32 i686-w64-mingw32-g++-posix)
find_program(KS_MINGW_CC NAMES i686-w64-mingw32-gcc i686-w64-mingw32-gcc-win32 i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${KS_MINGW_CXX})
set(CMAKE_C_COMPILER ${KS_MINGW_CC})
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Cross-building for 64-bit Windows with Debian's mingw-w64 (POSIX thread model). Headers,
# libraries and CMake packages are searched for only under the mingw-w64 root and the library
# prefixes listed in TALLOWMERE_WINDOWS_ROOTS, never among this machine's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TALLOWMERE_WINDOWS_ROOTS)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TALLOWMERE_WINDOWS_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives before import libraries: executables that need no DLL beside them.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .dll.a .lib)
# Test programs run under Wine.
find_program(TALLOWMERE_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(TALLOWMERE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TALLOWMERE_WINE})
endif()

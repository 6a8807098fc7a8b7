# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads flavour, which has
# std::thread and std::mutex). TABEL_WINDOWS_PREFIX is where scripts/windows installed the Windows
# Qt, libpq and libxlsxwriter; libraries and headers are looked up there and in MinGW's own folder
# only, never among the host's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(TABEL_WINDOWS_PREFIX)
  set(ENV{TABEL_WINDOWS_PREFIX} "${TABEL_WINDOWS_PREFIX}")
else()
  set(TABEL_WINDOWS_PREFIX "$ENV{TABEL_WINDOWS_PREFIX}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TABEL_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TABEL_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the Windows libraries' own .pc files, never the host's
set(ENV{PKG_CONFIG_LIBDIR} "${TABEL_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

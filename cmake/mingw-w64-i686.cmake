# Cross-compiles for 32-bit Windows with Debian's mingw-w64 (posix thread model).
# These machines cannot run 32-bit code: this build only proves that everything compiles and links.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QV_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

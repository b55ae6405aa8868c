# Android's x86 ABI with clang (the NDK's compiler family) on Debian's i686 cross sysroot;
# SSE2 arithmetic as with gcc (the top CMakeLists adds -msse2 -mfpmath=sse).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BMPJNI_TRIPLET i686-linux-gnu)
set(BMPJNI_MULTIARCH i386-linux-gnu)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET i686-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET i686-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/i686-linux-gnu/lib/ld-linux.so.2 --library-path /usr/i686-linux-gnu/lib)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)

# Android's x86 ABI (32-bit, SSE2 arithmetic: the top CMakeLists adds -msse2
# -mfpmath=sse for this processor) with Debian's g++-i686-linux-gnu. The binaries run
# natively through the cross runtime's own loader.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BMPJNI_TRIPLET i686-linux-gnu)
set(BMPJNI_MULTIARCH i386-linux-gnu)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/i686-linux-gnu/lib/ld-linux.so.2 --library-path /usr/i686-linux-gnu/lib)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)

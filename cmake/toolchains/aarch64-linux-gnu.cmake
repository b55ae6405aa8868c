# arm64-v8a with Debian's g++-aarch64-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BMPJNI_TRIPLET aarch64-linux-gnu)
set(BMPJNI_MULTIARCH aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The cross runtime's lib folder first: the guest loader must not pick up a libc.so.6 of
# another glibc build from the multiarch folders (fork() then hangs in the child).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)

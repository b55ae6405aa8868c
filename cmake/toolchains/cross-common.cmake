# Shared part of the toolchain files for the Android ABIs on a Debian host: Debian's
# cross compilers (or clang aimed at the same sysroots), the host JDK's jni.h (jni_md.h is
# the same for these ABIs), liblog from Debian's multiarch packages, and GoogleTest built
# from /usr/src/googletest for the target. Test binaries run through
# CMAKE_CROSSCOMPILING_EMULATOR (qemu-user, or the target's own loader for 32-bit x86).
#
# Each toolchain file sets BMPJNI_TRIPLET (the Debian cross triplet) and
# BMPJNI_MULTIARCH (the multiarch library folder), then includes this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_FIND_ROOT_PATH /usr/${BMPJNI_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT BMPJNI_JDK_INCLUDE)
  set(BMPJNI_JDK_INCLUDE /usr/lib/jvm/default-java/include)
endif()
set(JAVA_INCLUDE_PATH ${BMPJNI_JDK_INCLUDE} CACHE PATH "jni.h")
set(JAVA_INCLUDE_PATH2 ${BMPJNI_JDK_INCLUDE}/linux CACHE PATH "jni_md.h")
# FindJNI insists on the JVM's libraries too; the library uses only the headers, so the
# host's paths stand there and nothing links them.
set(JAVA_AWT_INCLUDE_PATH ${BMPJNI_JDK_INCLUDE} CACHE PATH "unused")
set(JAVA_AWT_LIBRARY ${BMPJNI_JDK_INCLUDE}/../lib/libjawt.so CACHE FILEPATH "unused")
set(JAVA_JVM_LIBRARY ${BMPJNI_JDK_INCLUDE}/../lib/server/libjvm.so CACHE FILEPATH "unused")
set(BMPJNI_LOG_INCLUDE /usr/include/android CACHE PATH "android/log.h")
# Highway from the target architecture's multiarch package (libhwy-dev:<arch>), which
# lies outside the cross sysroot the find root path confines packages to.
set(hwy_DIR /usr/lib/${BMPJNI_MULTIARCH}/cmake/hwy CACHE PATH "hwy-config.cmake of the target")
set(BMPJNI_LOG_LIBRARY /usr/lib/${BMPJNI_MULTIARCH}/android/liblog.so CACHE FILEPATH "liblog of the target")

# The host's GoogleTest libraries are built for the host; build it for the target.
set(CMAKE_PROJECT_BmpJniUtilDither_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/gtest-from-source.cmake)

# Included at the end of project() in cross builds: GoogleTest and GoogleMock from
# Debian's sources, compiled for the target, under the target names that
# find_package(GTest) gives on the host (GTest::gtest, GTest::gmock, GTest::gtest_main).
if(NOT TARGET gtest AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Makes find_package(GTest) take these targets instead of looking for host libraries.
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake "set(GTest_FOUND TRUE)\n")
endif()

# Libraries for the cross build to Windows. Debian's CMake package files
# for CLI11 and toml++ would add /usr/include (glibc's headers ahead of
# mingw's) and link the Linux toml++ library, so the cross build takes
# only their header folders, and builds GoogleTest from Debian's source.

set(TROVIK_HOST_INCLUDE /usr/include CACHE PATH "Where the header-only CLI11 and toml++ are installed")
set(TROVIK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source (Debian's googletest package)")

set(third_party_include ${CMAKE_BINARY_DIR}/third_party/include)
foreach(header_dir CLI toml++)
  if(NOT EXISTS ${TROVIK_HOST_INCLUDE}/${header_dir})
    message(FATAL_ERROR "${TROVIK_HOST_INCLUDE}/${header_dir} is missing: run 'sh scripts/install-deps.sh windows'")
  endif()
  file(COPY ${TROVIK_HOST_INCLUDE}/${header_dir} DESTINATION ${third_party_include})
endforeach()

add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${third_party_include})
add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED GLOBAL)
set_target_properties(tomlplusplus::tomlplusplus PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${third_party_include}
  INTERFACE_COMPILE_DEFINITIONS TOML_HEADER_ONLY=1)

# find_package() looks here before anywhere else: the packages above are
# then found as they are.
set(found_packages CLI11 tomlplusplus)

if(TROVIK_BUILD_TESTS)
  if(NOT EXISTS ${TROVIK_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${TROVIK_GOOGLETEST_SOURCE} is missing: run 'sh scripts/install-deps.sh windows'")
  endif()
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)  # Windows threads, not winpthreads
  add_subdirectory(${TROVIK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/third_party/googletest EXCLUDE_FROM_ALL SYSTEM)
  list(APPEND found_packages GTest)
endif()

foreach(package IN LISTS found_packages)
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${package}Config.cmake
       "# The cross build's own ${package}: its targets are defined by cmake/windows_third_party.cmake.\n")
endforeach()

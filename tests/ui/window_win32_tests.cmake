# The Windows window's tests: trovik.exe runs as a program of its own and
# is driven with window messages (under Wine on a display of the test
# session's own, see scripts/wine-session.sh). ctest starts each test
# through scripts/wine-exec.sh (the preset's emulator), which lets Wine
# start only in a mount namespace (unshare --mount) where every
# /dev/ttyS*, ttyUSB* and ttyACM* is /dev/null (mount --bind).
# One window at a time: two would take the focus from each other on the
# session's one desktop, even under ctest -j.
foreach(suite window_tests window_win32_tests)
  if(suite STREQUAL "window_tests")
    # The window's one suite, through the Win32 driver.
    trovik_test(${suite} window_test.cpp window_driver_win32.cpp PROPERTIES RESOURCE_LOCK desktop)
  else()
    # What only the Windows window has.
    trovik_test(${suite} window_win32_test.cpp PROPERTIES RESOURCE_LOCK desktop)
  endif()
  add_dependencies(${suite} trovik trovik-cli)
  target_link_libraries(${suite} PRIVATE version trovik_resources trovik_image trovik_platform trovik_settings)
  target_include_directories(${suite} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${suite} PRIVATE
    TROVIK_GUI="${TROVIK_TEST_HOST_ROOT}$<TARGET_FILE:trovik>"
    TROVIK_CLI="${TROVIK_TEST_HOST_ROOT}$<TARGET_FILE:trovik-cli>")
endforeach()

# Draws the README's pictures of the Windows window; not a test:
# scripts/screenshots-windows.sh runs it under Wine.
add_executable(window_screenshots window_screenshots_win32.cpp)
add_dependencies(window_screenshots trovik)
target_link_libraries(window_screenshots PRIVATE GTest::gtest ole32 windowscodecs trovik_image trovik_platform)
target_include_directories(window_screenshots PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_compile_definitions(window_screenshots PRIVATE
  TROVIK_SOURCE_DIR="${TROVIK_TEST_HOST_ROOT}${PROJECT_SOURCE_DIR}"
  TROVIK_GUI="${TROVIK_TEST_HOST_ROOT}$<TARGET_FILE:trovik>")
trovik_warnings(window_screenshots)

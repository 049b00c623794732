# trovik_windows_resources(TARGET DESCRIPTION): gives a Windows program its
# manifest (UTF-8 as the code page, long paths, the Windows versions it
# knows) and its version information, as Explorer and Task Manager show.
function(trovik_windows_resources target description)
  set(TROVIK_RC_NAME ${target})
  set(TROVIK_RC_FILE ${target}.exe)
  set(TROVIK_RC_DESCRIPTION ${description})
  set(TROVIK_RC_VERSION ${PROJECT_VERSION})
  string(REPLACE "." "," TROVIK_RC_VERSION_COMMAS ${PROJECT_VERSION})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(TROVIK_RC_MANIFEST ${dir}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_app.manifest ${TROVIK_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_app.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_property(SOURCE ${dir}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
    ${TROVIK_RC_MANIFEST} ${PROJECT_SOURCE_DIR}/cmake/windows_app.rc.in)
endfunction()

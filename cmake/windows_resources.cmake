# trovik_windows_resources(TARGET DESCRIPTION [GUI] [RESOURCES RC_FILE]):
# gives a Windows program its manifest (UTF-8 as the code page, long paths,
# the Windows versions it knows) and its version information, as Explorer
# and Task Manager show.
#   GUI        a windowed program: the common controls of today's Windows
#              (version 6) and awareness of each screen's DPI
#   RESOURCES  a resource script of the program's own (icon, strings, its
#              version information) in place of the version block here
function(trovik_windows_resources target description)
  cmake_parse_arguments(ARG "GUI" "RESOURCES" "" ${ARGN})
  set(TROVIK_RC_NAME ${target})
  set(TROVIK_RC_FILE ${target}.exe)
  set(TROVIK_RC_DESCRIPTION ${description})
  set(TROVIK_RC_VERSION ${PROJECT_VERSION})
  string(REPLACE "." "," TROVIK_RC_VERSION_COMMAS ${PROJECT_VERSION})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(TROVIK_RC_MANIFEST ${dir}/${target}.manifest)
  set(TROVIK_MANIFEST_CONTROLS "")
  set(TROVIK_MANIFEST_DPI "")
  if(ARG_GUI)
    # The common controls of today's Windows (version 6): controls drawn in
    # the system's visual style, as users know them from other programs.
    set(TROVIK_MANIFEST_CONTROLS [=[
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>]=])
    # Sharp at any DPI: Windows lays the dialogs, whose sizes are in dialog
    # units, out at each screen's own DPI (at the system's DPI before
    # Windows 10 1703).
    set(TROVIK_MANIFEST_DPI [=[
      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>]=])
  endif()
  if(ARG_RESOURCES)
    set(TROVIK_RC_INCLUDE "#include \"${ARG_RESOURCES}\"")
    set(TROVIK_RC_OWN_VERSION 0)
  else()
    set(TROVIK_RC_INCLUDE "")
    set(TROVIK_RC_OWN_VERSION 1)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_app.manifest ${TROVIK_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_app.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_property(SOURCE ${dir}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
    ${TROVIK_RC_MANIFEST} ${PROJECT_SOURCE_DIR}/cmake/windows_app.rc.in ${ARG_RESOURCES})
endfunction()

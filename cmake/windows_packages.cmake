# What a Windows user downloads, built with the programs (target
# windows_packages) into build/windows/packages/:
#   trovik-<version>-windows-x64-setup.exe   the installer (NSIS)
#   trovik-<version>-windows-x64.zip         the same files to unpack anywhere
# Both hold trovik.exe and trovik-cli.exe (stripped; they need no DLL), the
# sample template TROVIK.HEX beside them, where the window looks for it,
# README.txt, the Windows user's guide (docs/README-windows.txt), and the
# licences: LICENSE.txt and THIRD-PARTY-NOTICES.txt. The version is the
# project's.
find_program(TROVIK_MAKENSIS makensis REQUIRED)
find_program(TROVIK_ZIP zip REQUIRED)

set(package_name trovik-${PROJECT_VERSION}-windows-x64)
set(packages_dir ${PROJECT_BINARY_DIR}/packages)
set(stage ${packages_dir}/${package_name})
set(TROVIK_WINDOWS_STAGE ${stage})
set(TROVIK_WINDOWS_INSTALLER ${packages_dir}/${package_name}-setup.exe)
set(TROVIK_WINDOWS_ZIP ${packages_dir}/${package_name}.zip)
set(icon ${PROJECT_BINARY_DIR}/src/ui/program_resources/trovik.ico)
set(installer_script ${PROJECT_SOURCE_DIR}/cmake/windows_installer.nsi)
# The text files with Windows line ends, as Notepad of old wants them.
set(crlf_script ${packages_dir}/crlf.cmake)
file(WRITE ${crlf_script} [=[
file(READ ${IN} text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
]=])

add_custom_command(
  OUTPUT ${TROVIK_WINDOWS_INSTALLER} ${TROVIK_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${TROVIK_WINDOWS_INSTALLER} ${TROVIK_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
  COMMAND ${CMAKE_STRIP} -o ${stage}/trovik.exe $<TARGET_FILE:trovik>
  COMMAND ${CMAKE_STRIP} -o ${stage}/trovik-cli.exe $<TARGET_FILE:trovik-cli>
  # The template already ends its lines with CR LF, as a template must.
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/examples/TROVIK.HEX ${stage}/TROVIK.HEX
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/docs/README-windows.txt -DOUT=${stage}/README.txt -P ${crlf_script}
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/LICENSE -DOUT=${stage}/LICENSE.txt -P ${crlf_script}
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt -DOUT=${stage}/THIRD-PARTY-NOTICES.txt
          -P ${crlf_script}
  COMMAND ${TROVIK_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${stage} -DICON=${icon}
          -DOUTFILE=${TROVIK_WINDOWS_INSTALLER} ${installer_script}
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${TROVIK_ZIP} -q -r -X ${TROVIK_WINDOWS_ZIP} ${package_name}
  WORKING_DIRECTORY ${packages_dir}
  DEPENDS trovik trovik-cli ${icon} ${installer_script} ${PROJECT_SOURCE_DIR}/examples/TROVIK.HEX
          ${PROJECT_SOURCE_DIR}/docs/README-windows.txt ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt
  COMMENT "Packing the installer and the zip: ${package_name}"
  VERBATIM)
add_custom_target(windows_packages ALL DEPENDS ${TROVIK_WINDOWS_INSTALLER} ${TROVIK_WINDOWS_ZIP})

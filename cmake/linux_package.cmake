# What a Linux install holds besides the programs, and the Debian package
# made of it (target package: build/<preset>/trovik_<version>_<arch>.deb):
# man pages, bash completion, the sample template, the udev rule for FT232R
# adapters, AppStream metainfo beside the desktop entry, and the licences.
# Debian wants man pages and changelogs compressed, reproducibly (gzip -n).
include(GNUInstallDirs)

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
set(compressed)
foreach(source man/trovik-cli.1 man/trovik.1 changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${packaging_out}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}
    COMMAND gzip -9 -n -c ${packaging}/${source} > ${packaging_out}/${name}.gz
    DEPENDS ${packaging}/${source}
    VERBATIM)
  list(APPEND compressed ${packaging_out}/${name}.gz)
endforeach()
add_custom_target(trovik_packaging_files ALL DEPENDS ${compressed})

set(docdir ${CMAKE_INSTALL_DATADIR}/doc/trovik)
install(FILES ${packaging_out}/trovik-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging}/trovik-cli.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME trovik-cli)
install(FILES ${PROJECT_SOURCE_DIR}/examples/TROVIK.HEX DESTINATION ${CMAKE_INSTALL_DATADIR}/trovik)
# Under the prefix, where udev looks too (/usr/lib, /usr/local/lib).
install(FILES ${packaging}/60-trovik.rules DESTINATION lib/udev/rules.d)
install(FILES ${packaging}/copyright ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt DESTINATION ${docdir})
install(FILES ${packaging_out}/changelog.gz DESTINATION ${docdir})
if(TARGET trovik AND TROVIK_GUI_BACKEND STREQUAL "qt")
  install(FILES ${packaging_out}/trovik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${packaging}/org.trovik.trovik.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

set(TROVIK_PACKAGE_MAINTAINER "The Trovik developers <trovik@example.org>" CACHE STRING
    "Maintainer of the Debian package: name <address>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trovik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TROVIK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded only for the FTDI fast mode.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libftdi1-2)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[configure and program a PIC16-based APRS tracker
Trovik sets up a small APRS position tracker built around a PIC16
microcontroller: its two configurations (callsign, SSID, digipeater path,
beacon timing and text, map symbol, Mic-E message) and the TX delays they
share. It writes a firmware image patched with those settings, to program
with any PIC programmer, or programs and verifies the chip directly through
a serial port whose modem-control lines drive the chip's serial programming
interface, keeping a backup of what the chip held.
.
The package holds the window (trovik) and a command-line tool
(trovik-cli) that also reads chips back, compares images and checks
ports, a sample firmware template for trying it, and a udev rule that lets
the user at the seat use FT232R adapters in their fast bit-bang mode.]=])
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

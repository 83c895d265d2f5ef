# The installed tree (cmake --install, any prefix) and the Debian package made from it by
# CPack (scripts/package).
folvane_install_program(folvane LINK)
folvane_install_program(pagrin)
# The compiler's rules as data, for the run reports' page (pagrin/CMakeLists.txt writes it).
install(FILES ${FOLVANE_BIN_DIR}/pagrin-rules.json DESTINATION ${FOLVANE_PROGRAM_DIR})
# cli/ installs folvane-publish beside them itself.

set(folvane_id org.folvane.Folvane)
set(res ${PROJECT_SOURCE_DIR}/resources)
install(FILES ${res}/${folvane_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${res}/${folvane_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The package files' type, which the desktop entry's MimeType names; the system's mime
# database is rebuilt from this folder by its own trigger when the package is installed.
install(FILES ${res}/${folvane_id}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${folvane_id}.xml)
install(FILES ${res}/icons/${folvane_id}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${res}/icons/${folvane_id}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${folvane_id}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME folvane)
set(CPACK_PACKAGE_VERSION 2.0.0)
set(CPACK_PACKAGE_VENDOR "The Folvane team")
set(CPACK_PACKAGE_CONTACT "The Folvane team <folvane@folvane.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "publishes Open eBook packages to EPUB in bulk")
set(CPACK_PACKAGE_DESCRIPTION
    "Queue Open eBook package files (.opf), one by one or by whole folders, and publish\n\
them one at a time with the bundled compiler, with progress, elapsed time and a\n\
failure log for every package that failed.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://folvane.example.org/view.php?software=Folvane")
# Dependencies come from the binaries (dpkg-shlibdeps), not from a hand-kept list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

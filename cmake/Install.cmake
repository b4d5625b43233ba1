# Installation and the Debian package: the program, its English language
# file beside it, the manual page, the desktop entry and the icon.
#   cmake --install build --prefix /usr/local
#   (cd build && cpack -G DEB)
include(GNUInstallDirs)

# The language file is looked up beside the executable, then in
# ../share/vesmar (app/Language.cpp).
install(TARGETS vesmar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/res/Vsm33enu.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/vesmar)
install(FILES ${PROJECT_SOURCE_DIR}/res/vesmar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/res/vesmar.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# F1 opens the README installed here.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vesmar)
install(FILES ${PROJECT_SOURCE_DIR}/docs/vesmar.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME vesmar)
set(CPACK_PACKAGE_VENDOR "Vesmar")
set(CPACK_PACKAGE_CONTACT "Vesmar maintainers <vesmar@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Copies and reconciles table data between ODBC databases")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
# The ODBC driver manager, Qt's widgets, printing and platform plugin, the
# encryption library, and Qt's Russian translation of its standard buttons.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libodbc2 | libodbc1, unixodbc, libqt6core6, libqt6gui6, libqt6widgets6, libqt6printsupport6, qt6-qpa-plugins, qt6-translations-l10n, libsodium23, libxcb1")
# The ODBC drivers of the usual data sources.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc, odbc-postgresql, odbc-mariadb")
include(CPack)

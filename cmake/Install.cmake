# Installation and the Debian package: the program, its English language
# file beside it, the manual page, the desktop entry with the pipeline files'
# MIME type, the icon, the systemd units and the package's documents.
#   cmake --install build --prefix /usr/local
#   (cd build && cpack -G DEB)
include(GNUInstallDirs)

set(VESMAR_PACKAGE_MAINTAINER "Vesmar maintainers <maintainers@vesmar.example>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")
# The Debian revision of the package; the changelog's top entry must name it.
set(VESMAR_PACKAGE_RELEASE 1 CACHE STRING "Debian revision of the package")
set(vesmar_package_version ${PROJECT_VERSION}-${VESMAR_PACKAGE_RELEASE})
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(packaged ${CMAKE_BINARY_DIR}/packaging)
# Named by the package, not by the CMake project (GNUInstallDirs' DOCDIR).
set(vesmar_docdir ${CMAKE_INSTALL_DATADIR}/doc/vesmar)

# The language file is looked up beside the executable, then in
# ../share/vesmar (app/Language.cpp).
install(TARGETS vesmar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/res/Vsm33enu.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/vesmar)
install(FILES ${PROJECT_SOURCE_DIR}/res/vesmar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Installed there, the MIME database and the desktop entries are brought up
# to date by the triggers of shared-mime-info and desktop-file-utils.
install(FILES ${packaging}/vesmar-pipeline.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${PROJECT_SOURCE_DIR}/res/vesmar.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# F1 opens the README installed here.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${vesmar_docdir})

# Manual pages and changelogs go compressed, without a time stamp in the
# gzip header, so that one source gives the same package.
find_program(GZIP_PROGRAM gzip REQUIRED)
function(vesmar_gzip source target)
    add_custom_command(OUTPUT ${target}
        COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${target}
        DEPENDS ${source}
        VERBATIM)
endfunction()

file(MAKE_DIRECTORY ${packaged})
configure_file(${packaging}/changelog.in ${packaged}/changelog @ONLY)
configure_file(${packaging}/copyright.in ${packaged}/copyright @ONLY)
file(STRINGS ${packaged}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^vesmar \\(${vesmar_package_version}\\) ")
    message(FATAL_ERROR "packaging/changelog.in: the top entry is not version "
                        "${vesmar_package_version}: ${changelog_top}")
endif()
vesmar_gzip(${PROJECT_SOURCE_DIR}/docs/vesmar.1 ${packaged}/vesmar.1.gz)
vesmar_gzip(${packaged}/changelog ${packaged}/changelog.Debian.gz)
add_custom_target(vesmar_packaged_docs ALL
    DEPENDS ${packaged}/vesmar.1.gz ${packaged}/changelog.Debian.gz)
install(FILES ${packaged}/vesmar.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaged}/copyright ${packaged}/changelog.Debian.gz DESTINATION ${vesmar_docdir})
install(FILES ${packaging}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME vesmar)

# The systemd units name the program and the README by their installed
# paths, known only when installing (cpack installs to /usr,
# `cmake --install --prefix` elsewhere).
install(CODE "
    set(units \"${packaging}/systemd/vesmar@.service;${packaging}/systemd/vesmar@.timer\")
    set(staged \"${packaged}/systemd\")
    file(MAKE_DIRECTORY \"\${staged}\")
    foreach(unit IN LISTS units)
        get_filename_component(name \"\${unit}\" NAME)
        file(READ \"\${unit}\" text)
        string(REPLACE \"/usr/bin/vesmar\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vesmar\" text \"\${text}\")
        string(REPLACE \"file:/usr/share/doc/vesmar/\" \"file:\${CMAKE_INSTALL_PREFIX}/${vesmar_docdir}/\" text \"\${text}\")
        file(WRITE \"\${staged}/\${name}\" \"\${text}\")
    endforeach()
    file(INSTALL \"\${staged}/vesmar@.service\" \"\${staged}/vesmar@.timer\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
")

set(CPACK_PACKAGE_NAME vesmar)
set(CPACK_PACKAGE_VENDOR "Vesmar")
set(CPACK_PACKAGE_CONTACT "${VESMAR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VESMAR_PACKAGE_RELEASE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copies and reconciles table data between ODBC databases")
# The extended description; cpack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vesmar copies and reconciles table data between two relational databases
reached through unixODBC, a source and a destination. A pipeline file holds
typed parameters, the two connection strings and jobs: each reads rows with
an SQL query, maps them onto a destination table and creates, appends to,
replaces rows by key in or fully reconciles that table, with SQL commands
bound to events and undo of a row that fails.
.
Pipelines run unattended from the command line (vesmar -f FILE), with no
display needed, also from the systemd units vesmar@.service and
vesmar@.timer, or from the Qt desktop program.")
# Installing with DESTDIR gives the install scripts the package's own prefix,
# which the systemd units name.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links come from dpkg-shlibdeps; to them are added
# what it opens at run time: the ODBC installer library (connection
# settings), the driver manager's odbcinst.ini, libxcb (is there a display),
# Qt's platform plugins and Qt's Russian translation of its standard buttons.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libodbcinst2, unixodbc, libxcb1, qt6-qpa-plugins, qt6-translations-l10n")
# The ODBC drivers of the usual data sources.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc, odbc-postgresql, odbc-mariadb")
include(CPack)

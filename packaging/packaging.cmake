# Install rules and the Debian package: the station, the log tool, the Evaluator simulator, the
# service unit with its user and working directory, the desktop entry with its icon, and the
# documentation with the manual pages, the copyright file and the changelog.
# `./kestra package` builds the .deb; its dependencies come from the libraries the programs link
# (dpkg-shlibdeps), and by name only for the plugins Qt loads at run time.
include(GNUInstallDirs)

# The package installs under /usr, where the unit finds the program.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(KESTRA_BIN_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR})
set(KESTRA_DOC_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/doc/kestra-logger)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kestra-logger.service.in ${CMAKE_BINARY_DIR}/packaging/kestra-logger.service @ONLY)
include(${CMAKE_CURRENT_LIST_DIR}/man_pages.cmake)

install(TARGETS kestra-logger kestra-xlg kestra-evaluator-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KESTRA_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# systemd looks in /lib and /usr/lib alike; the unit, users and directories go under lib/.
install(FILES ${CMAKE_BINARY_DIR}/packaging/kestra-logger.service DESTINATION lib/systemd/system)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kestra-logger.sysusers DESTINATION lib/sysusers.d RENAME kestra-logger.conf)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kestra-logger.tmpfiles DESTINATION lib/tmpfiles.d RENAME kestra-logger.conf)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kestra-logger.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kestra-logger.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
# The README's links (docs/integration.md and its pictures) hold in the installed copy too.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestra-logger)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${KESTRA_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestra-logger)
install(FILES ${CMAKE_SOURCE_DIR}/docs/integration.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestra-logger/docs)
file(GLOB KESTRA_DOC_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.png ${CMAKE_SOURCE_DIR}/docs/*.svg)
install(FILES ${KESTRA_DOC_PICTURES} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestra-logger/docs)
install(FILES ${CMAKE_SOURCE_DIR}/docs/accounts.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestra-logger/docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestra-logger)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvana")
set(CPACK_PACKAGE_CONTACT "Kestra station maintainers <station@kestra.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Kestra Data Logger: engine monitoring station for up to six Evaluator units")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION "Receives the text frames of up to six Evaluator units over serial lines,
shows live panels, writes measurement logs and an event file, and mirrors every
value into a Modbus TCP server. Runs with windows or headless as a system
service (kestra-logger.service). Includes kestra-xlg, which reads, exports and
plots the logs, and kestra-evaluator-sim, simulated Evaluators on
pseudo-terminals.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The postinst makes the service user with adduser where systemd-sysusers is missing. Qt opens
# the alarm journal's SQLite driver and, with windows, the SVG image format (the window icon) as
# plugins, which no linked library names, so dpkg-shlibdeps cannot find them
# (tests/e2e/package_dependencies_test.cpp checks every plugin the station loads).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, libqt6sql6-sqlite, libqt6svg6")
# Loaded at run time by the windowed station, so no linked library names it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/postinst ${CMAKE_CURRENT_LIST_DIR}/prerm ${CMAKE_CURRENT_LIST_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

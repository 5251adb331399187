# The Debian package: `cpack -G DEB` in the build directory makes
# zymapp_1.0-D_<architecture>.deb from the install rules (install.cmake),
# with the dependencies dpkg-shlibdeps finds for the binary.

# The program calls itself "1.0 - REViSiON D": upstream version 1.0, and D
# as the Debian revision, so the package's version is 1.0-D.
set(ZYM_UPSTREAM_VERSION ${PROJECT_VERSION})
set(ZYM_DEBIAN_REVISION D)
set(ZYM_PACKAGE_VERSION ${ZYM_UPSTREAM_VERSION}-${ZYM_DEBIAN_REVISION})
set(ZYM_PACKAGE_MAINTAINER "the zymapp developers <zymapp@users.noreply.invalid>"
    CACHE STRING "The Maintainer of the Debian package, as \"name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zymapp)
set(CPACK_PACKAGE_VERSION ${ZYM_UPSTREAM_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZYM_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT ${ZYM_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "application generator of the ANSI art group ZYMBRAL")
file(READ ${CMAKE_CURRENT_LIST_DIR}/description.txt CPACK_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The web page is served by websocketd; the program and the telnet host need
# nothing more.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS websocketd)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The files in /etc are the sysop's: dpkg keeps their changes on upgrade.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "/etc/zymapp/spool.conf\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles)
set(CPACK_STRIP_FILES ON)

# Staged files made into what Debian wants (debian_stage.cmake).
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in
               ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
set(CPACK_ZYM_DEBIAN_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.Debian)
set(CPACK_ZYM_BIN_DIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_ZYM_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_ZYM_MAN_DIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_stage.cmake)

include(CPack)

# Builds the package from this build directory and checks it unpacked.
if(ZYM_TESTS)
  add_test(NAME debian_package
           COMMAND sh ${PROJECT_SOURCE_DIR}/tests/package.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND})
endif()

# Run by `cmake --install` (the Debian build's too): the web page's systemd
# unit into PREFIX/lib/systemd/system, or /lib/systemd/system for the prefix
# /usr as Debian keeps them, its paths at where this install puts the files.
set(ZYM_WEB_LAUNCH ${CMAKE_INSTALL_PREFIX}/${ZYM_WEB_LIBEXECDIR}/zymapp/zymapp-websocketd)
set(ZYM_WEB_INSTALLED ${CMAKE_INSTALL_PREFIX}/${ZYM_WEB_DATADIR}/zymapp/web)
set(ZYM_TELNET_BINARY ${CMAKE_INSTALL_PREFIX}/${ZYM_WEB_SBINDIR}/zymapp-telnet)
include(${CMAKE_CURRENT_LIST_DIR}/../packaging/unit_directory.cmake)
configure_file(${ZYM_WEB_SOURCE}/zymapp-web.service.in ${ZYM_WEB_STAGE}/zymapp-web.service @ONLY)
file(INSTALL ${ZYM_WEB_STAGE}/zymapp-web.service DESTINATION ${units})

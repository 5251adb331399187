# Run by `cmake --install` (and by CPack's staging): the systemd units into
# PREFIX/lib/systemd/system, or /lib/systemd/system for the prefix /usr as
# Debian keeps them, with ExecStart= at PREFIX/sbin/zymapp-telnet and
# PREFIX/sbin/zymapp-spool.
set(ZYM_TELNET_BINARY ${CMAKE_INSTALL_PREFIX}/${ZYM_UNIT_SBINDIR}/zymapp-telnet)
set(ZYM_SPOOL_BINARY ${CMAKE_INSTALL_PREFIX}/${ZYM_UNIT_SBINDIR}/zymapp-spool)
include(${CMAKE_CURRENT_LIST_DIR}/../packaging/unit_directory.cmake)
configure_file(${ZYM_UNIT_SOURCES}/zymapp-telnet@.service.in
               ${ZYM_UNIT_STAGE}/zymapp-telnet@.service @ONLY)
configure_file(${ZYM_UNIT_SOURCES}/zymapp-spool-mail.service.in
               ${ZYM_UNIT_STAGE}/zymapp-spool-mail.service @ONLY)
file(INSTALL ${ZYM_UNIT_SOURCES}/zymapp-telnet.socket ${ZYM_UNIT_STAGE}/zymapp-telnet@.service
             ${ZYM_UNIT_SOURCES}/zymapp-spool-mail.path ${ZYM_UNIT_SOURCES}/zymapp-spool-mail.timer
             ${ZYM_UNIT_STAGE}/zymapp-spool-mail.service
     DESTINATION ${units})

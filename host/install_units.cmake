# Run by `cmake --install` (and by CPack's staging): the systemd units into
# PREFIX/lib/systemd/system, or /lib/systemd/system for the prefix /usr as
# Debian keeps them, with ExecStart= at PREFIX/sbin/zymapp-telnet.
set(ZYM_TELNET_BINARY ${CMAKE_INSTALL_PREFIX}/${ZYM_UNIT_SBINDIR}/zymapp-telnet)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(units /lib/systemd/system)
else()
  set(units ${CMAKE_INSTALL_PREFIX}/lib/systemd/system)
endif()
configure_file(${ZYM_UNIT_SOURCES}/zymapp-telnet@.service.in
               ${ZYM_UNIT_STAGE}/zymapp-telnet@.service @ONLY)
file(INSTALL ${ZYM_UNIT_SOURCES}/zymapp-telnet.socket ${ZYM_UNIT_STAGE}/zymapp-telnet@.service
     DESTINATION ${units})

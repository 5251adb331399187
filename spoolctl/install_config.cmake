# Run by `cmake --install` (and by CPack's staging): zymapp-spool's
# configuration into /etc/zymapp for the prefix /usr, as Debian keeps it, or
# PREFIX/etc/zymapp for any other prefix.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(etc /etc)
else()
  set(etc ${CMAKE_INSTALL_PREFIX}/etc)
endif()
file(INSTALL ${ZYM_SPOOL_CONFIG} DESTINATION ${etc}/zymapp)

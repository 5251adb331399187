# Run by `cmake --install` (and by CPack's staging): the SSH account's
# session script and its making in PREFIX/libexec/zymapp/, the Match block
# for /etc/ssh/sshd_config.d/ in PREFIX/share/zymapp/ssh/ (a sysop puts it
# in place: installing opens no anonymous login), each naming the others
# where this install puts them. The account's home and spool are in
# /var/lib/zymapp-ssh/ for every prefix, as the telnet service's are.
set(ZYM_TELNET_BINARY ${CMAKE_INSTALL_PREFIX}/${ZYM_SSH_SBINDIR}/zymapp-telnet)
set(ZYM_SSH_LIBEXEC ${CMAKE_INSTALL_PREFIX}/${ZYM_SSH_LIBEXECDIR}/zymapp)
set(ZYM_SSH_SESSION ${ZYM_SSH_LIBEXEC}/zymapp-ssh-session)
set(ZYM_SSH_HOME /var/lib/zymapp-ssh)
set(ZYM_SSH_SPOOL ${ZYM_SSH_HOME}/spool)
foreach(file zymapp-ssh-session zymapp-ssh-account zymapp.conf)
  configure_file(${ZYM_SSH_SOURCES}/${file}.in ${ZYM_SSH_STAGE}/${file} @ONLY)
endforeach()
file(INSTALL ${ZYM_SSH_STAGE}/zymapp-ssh-session ${ZYM_SSH_STAGE}/zymapp-ssh-account
     DESTINATION ${ZYM_SSH_LIBEXEC}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)
file(INSTALL ${ZYM_SSH_STAGE}/zymapp.conf
     DESTINATION ${CMAKE_INSTALL_PREFIX}/${ZYM_SSH_DATADIR}/zymapp/ssh)

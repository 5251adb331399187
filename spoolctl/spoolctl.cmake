# zymapp-spool: the group's side of the spool (spoolctl/), its unit tests
# (tests/spool/), its runs with a real mail system, its manual page and its
# systemd units.
file(GLOB SPOOLCTL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/spoolctl/*.cpp)
list(FILTER SPOOLCTL_SOURCES EXCLUDE REGEX "/main\\.cpp$")
add_library(zym_spoolctl STATIC ${SPOOLCTL_SOURCES})
# zym_core for the code page 437 table (screen/cp437) alone.
target_link_libraries(zym_spoolctl PUBLIC zym_spool zym_core)

add_executable(zymapp-spool ${CMAKE_SOURCE_DIR}/spoolctl/main.cpp)
target_link_libraries(zymapp-spool PRIVATE zym_spoolctl)

if(ZYM_TESTS)
  file(GLOB SPOOL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/spool/*.cpp)
  add_executable(spool_tests ${SPOOL_TEST_SOURCES})
  # The program's own file writer (over the headless platform) makes the
  # application files the tests read.
  target_link_libraries(spool_tests PRIVATE zym_spoolctl zym_headless zym_art GTest::gtest_main)
  gtest_discover_tests(spool_tests DISCOVERY_TIMEOUT 60)
  add_test(NAME manual_zymapp-spool COMMAND mandoc -T lint -W warning
                                            ${CMAKE_SOURCE_DIR}/docs/zymapp-spool.8)
endif()

# Real parts: OpenSMTPD in the foreground (in a mount namespace of its own,
# so its queue and control socket are the run's), msmtp as the sendmail
# program, Python's email package reading what arrived; the host behind
# systemd-socket-activate for the callers.
find_program(ZYM_SMTPD smtpd PATHS /usr/sbin)
find_program(ZYM_MSMTP msmtp)
find_program(ZYM_UNSHARE unshare)
if(ZYM_TESTS AND ZYM_SMTPD AND ZYM_MSMTP AND ZYM_UNSHARE AND ZYM_DEBIAN_PYTHON AND
   ZYM_SOCKET_ACTIVATE)
  # An address-space limit cannot hold a program built with AddressSanitizer.
  set(SPOOL_E2E_FLAGS "")
  if(ZYM_SANITIZE)
    set(SPOOL_E2E_FLAGS --no-memory-limit)
  endif()
  foreach(run mail agent_down concurrent_runs show_cp437 two_hosts)
    add_test(NAME spool_e2e_${run}
             COMMAND ${ZYM_DEBIAN_PYTHON} ${CMAKE_SOURCE_DIR}/tests/spool/spool_e2e.py
                     $<TARGET_FILE:zymapp-spool> $<TARGET_FILE:zymapp-telnet>
                     $<TARGET_FILE:zymapp> ${run} ${SPOOL_E2E_FLAGS})
    set_tests_properties(spool_e2e_${run} PROPERTIES TIMEOUT 180 LABELS e2e)
  endforeach()
else()
  message(STATUS "smtpd, msmtp, unshare, systemd-socket-activate or /usr/bin/python3 missing: "
                 "zymapp-spool's runs with a real mail system are left out")
endif()

# Installed: the program in sbin/ (the system runs it, as root), its manual
# page in section 8 and its configuration in /etc/zymapp/; its systemd units
# are installed with the host's (host/install_units.cmake).
install(TARGETS zymapp-spool RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/zymapp-spool.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
install(CODE "set(ZYM_SPOOL_CONFIG \"${CMAKE_SOURCE_DIR}/spoolctl/spool.conf\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/spoolctl/install_config.cmake)

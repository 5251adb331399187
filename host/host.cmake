# zymapp-telnet: the network host (host/), its unit tests (tests/host/), its
# end-to-end runs with real parts (its fuzzers: tools/fuzz.sh).
file(GLOB HOST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/host/*.cpp)
list(FILTER HOST_SOURCES EXCLUDE REGEX "/main\\.cpp$")
add_library(zym_host STATIC ${HOST_SOURCES})
target_compile_definitions(zym_host PRIVATE ZYM_VERSION="${PROJECT_VERSION}")
target_link_libraries(zym_host PUBLIC zym_spool)

add_executable(zymapp-telnet ${CMAKE_SOURCE_DIR}/host/main.cpp)
target_link_libraries(zymapp-telnet PRIVATE zym_host)

if(ZYM_TESTS)
  file(GLOB HOST_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/*.cpp)
  # The model of a terminal's parser that judges the output-boundary scanner.
  list(APPEND HOST_TEST_SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/vt_parser_model.cpp)
  add_executable(host_tests ${HOST_TEST_SOURCES})
  target_link_libraries(host_tests PRIVATE zym_host GTest::gtest_main)
  gtest_discover_tests(host_tests DISCOVERY_TIMEOUT 60)
endif()

# The shipped systemd units, as systemd reads them.
find_program(ZYM_SYSTEMD_ANALYZE systemd-analyze)
if(ZYM_TESTS AND ZYM_SYSTEMD_ANALYZE)
  add_test(NAME host_units COMMAND sh ${CMAKE_SOURCE_DIR}/tests/host/verify_units.sh
                                   ${CMAKE_SOURCE_DIR} $<TARGET_FILE:zymapp-telnet>
                                   $<TARGET_FILE:zymapp-spool>)
endif()

# Real parts: systemd-socket-activate, Debian's telnet in tmux, websocketd,
# scripted callers whose screens pyte keeps (Debian's python3-pyte, so
# Debian's Python).
find_program(ZYM_SOCKET_ACTIVATE systemd-socket-activate)
find_program(ZYM_TELNET telnet)
find_program(ZYM_TMUX tmux)
find_program(ZYM_WEBSOCKETD websocketd)
find_program(ZYM_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(ZYM_TESTS AND ZYM_SOCKET_ACTIVATE AND ZYM_TELNET AND ZYM_TMUX AND ZYM_WEBSOCKETD AND
   ZYM_DEBIAN_PYTHON)
  # An address-space limit cannot hold a program built with AddressSanitizer.
  set(HOST_E2E_FLAGS "")
  if(ZYM_SANITIZE)
    set(HOST_E2E_FLAGS --no-memory-limit)
  endif()
  foreach(run courier_telnet_client hang_up_mid_form naws_resize scripted_callers
            twenty_callers limits malformed_input door_socket door_stdio door_refused web web_websocketd
            unread_replies stalled_reader command_line early_end)
    add_test(NAME host_e2e_${run}
             COMMAND ${ZYM_DEBIAN_PYTHON} ${CMAKE_SOURCE_DIR}/tests/host/host_e2e.py
                     $<TARGET_FILE:zymapp-telnet> $<TARGET_FILE:zymapp> ${run} ${HOST_E2E_FLAGS})
    set_tests_properties(host_e2e_${run} PROPERTIES TIMEOUT 180 LABELS e2e)
  endforeach()
  # The benchmark tool kept working (a few callers; its figures are not judged).
  add_test(NAME host_bench_runs
           COMMAND ${ZYM_DEBIAN_PYTHON} ${CMAKE_SOURCE_DIR}/tools/host_bench.py
                   $<TARGET_FILE:zymapp-telnet> $<TARGET_FILE:zymapp> --transport telnet
                   --connections 3 --keys 3 ${HOST_E2E_FLAGS})
  set_tests_properties(host_bench_runs PROPERTIES TIMEOUT 120 LABELS e2e)
else()
  message(STATUS "systemd-socket-activate, telnet, tmux, websocketd or /usr/bin/python3 missing: "
                 "the host's end-to-end tests are left out")
endif()

# Installed: the host in sbin/ (a service's program, run by inetd or
# systemd), its manual page in section 8, and its systemd units, whose
# ExecStart= names the host where this install puts it.
install(TARGETS zymapp-telnet RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/zymapp-telnet.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
if(ZYM_TESTS)
  add_test(NAME manual_zymapp-telnet COMMAND mandoc -T lint -W warning
                                             ${CMAKE_SOURCE_DIR}/docs/zymapp-telnet.8)
endif()
install(CODE "set(ZYM_UNIT_SOURCES \"${CMAKE_SOURCE_DIR}/host/systemd\")
              set(ZYM_UNIT_STAGE \"${CMAKE_BINARY_DIR}/systemd\")
              set(ZYM_UNIT_SBINDIR \"${CMAKE_INSTALL_SBINDIR}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/host/install_units.cmake)

# SSH callers: Debian's sshd with the shipped Match block, its clients.
find_program(ZYM_SSHD sshd PATHS /usr/sbin NO_DEFAULT_PATH)
find_program(ZYM_SSH ssh)
if(ZYM_TESTS AND ZYM_SSHD AND ZYM_SSH AND ZYM_TMUX AND ZYM_DEBIAN_PYTHON)
  foreach(run courier resize hang_up environment refused)
    add_test(NAME ssh_e2e_${run}
             COMMAND ${ZYM_DEBIAN_PYTHON} ${CMAKE_SOURCE_DIR}/tests/host/ssh_e2e.py
                     $<TARGET_FILE:zymapp-telnet> $<TARGET_FILE:zymapp> ${CMAKE_SOURCE_DIR} ${run}
                     ${HOST_E2E_FLAGS})
    set_tests_properties(ssh_e2e_${run} PROPERTIES TIMEOUT 180 LABELS e2e SKIP_RETURN_CODE 77)
  endforeach()
endif()
install(CODE "set(ZYM_SSH_SOURCES \"${CMAKE_SOURCE_DIR}/host/ssh\")
              set(ZYM_SSH_STAGE \"${CMAKE_BINARY_DIR}/ssh\")
              set(ZYM_SSH_SBINDIR \"${CMAKE_INSTALL_SBINDIR}\")
              set(ZYM_SSH_LIBEXECDIR \"${CMAKE_INSTALL_LIBEXECDIR}\")
              set(ZYM_SSH_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/host/ssh/install_ssh.cmake)

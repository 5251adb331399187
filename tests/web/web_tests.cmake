# The web page's tests: its telnet client and its reading of delivered files
# under node's test runner, websocketd as the launch script starts it, and the
# page in Debian's chromium (headless, through chromedriver and
# python3-selenium) against the session host. Each run has its own port,
# temporary directory and browser profile.
if(NOT TARGET zym_web)
  return()
endif()

find_program(ZYM_NODE node)
if(ZYM_NODE)
  foreach(module telnet transfer)
    add_test(NAME web_${module}
             COMMAND ${ZYM_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/${module}_test.mjs)
    set_tests_properties(web_${module} PROPERTIES TIMEOUT 60 LABELS web)
  endforeach()
endif()

find_program(ZYM_WEBSOCKETD websocketd)
find_program(ZYM_CHROMIUM chromium PATHS /usr/bin)
find_program(ZYM_CHROMEDRIVER chromedriver PATHS /usr/bin)
execute_process(COMMAND ${ZYM_WEB_PYTHON} -c "import selenium" RESULT_VARIABLE selenium_missing
                OUTPUT_QUIET ERROR_QUIET)
if(NOT ZYM_WEBSOCKETD OR NOT ZYM_CHROMIUM OR NOT ZYM_CHROMEDRIVER OR selenium_missing)
  message(STATUS "websocketd, chromium, chromedriver or python3-selenium not found: "
                 "the browser tests are left out")
  return()
endif()

set(browser_environment ZYM_CHROMIUM=${ZYM_CHROMIUM} ZYM_CHROMEDRIVER=${ZYM_CHROMEDRIVER})

foreach(run bytes origin maxforks headers)
  add_test(NAME web_websocketd_${run}
           COMMAND ${ZYM_WEB_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/websocketd_test.py
                   ${ZYM_WEB_STATIC} ${run})
  set_tests_properties(web_websocketd_${run} PROPERTIES
    TIMEOUT 120 LABELS web ENVIRONMENT "${browser_environment}")
endforeach()

if(TARGET zymapp-telnet)
  find_program(ZYM_SYSTEMD_ANALYZE systemd-analyze)
  if(ZYM_SYSTEMD_ANALYZE)
    add_test(NAME web_unit COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/verify_unit.sh ${CMAKE_BINARY_DIR}
                                   ${CMAKE_COMMAND})
    # Installs stage the units in the build tree: one install at a time.
    set_tests_properties(web_unit PROPERTIES TIMEOUT 60 LABELS web RESOURCE_LOCK build_install)
    if(TEST debian_package)
      set_tests_properties(debian_package PROPERTIES RESOURCE_LOCK build_install)
    endif()
  endif()

  # An address-space limit cannot hold a program built with AddressSanitizer.
  set(host_arguments "")
  if(ZYM_SANITIZE)
    set(host_arguments --memory 0)
  endif()
  foreach(run page_loads keyboard touch_keys mobile courier_download two_visitors closed_mid_form idle)
    add_test(NAME web_${run}
             COMMAND ${ZYM_WEB_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/zymapp_web.py
                     $<TARGET_FILE:zymapp-telnet> ${ZYM_WEB_STATIC} ${run} ${host_arguments})
    set_tests_properties(web_${run} PROPERTIES
      TIMEOUT 180 LABELS web ENVIRONMENT "${browser_environment}")
  endforeach()

  # The site's nginx lines (web/zymapp.nginx) with a real nginx in the
  # foreground: over plain HTTP, and as shipped with TLS, its per-source bound
  # and the host's log of the visitor behind it. test.sh installs nginx with
  # a policy-rc.d that keeps the package from starting a system-wide server.
  find_program(ZYM_NGINX nginx PATHS /usr/sbin)
  find_program(ZYM_OPENSSL openssl)
  if(ZYM_NGINX)
    add_test(NAME web_behind_nginx
             COMMAND ${ZYM_WEB_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/zymapp_web.py
                     $<TARGET_FILE:zymapp-telnet> ${ZYM_WEB_STATIC} behind_nginx ${host_arguments})
    set_tests_properties(web_behind_nginx PROPERTIES
      TIMEOUT 180 LABELS web ENVIRONMENT "${browser_environment};ZYM_NGINX=${ZYM_NGINX}")
  endif()
  if(ZYM_NGINX AND ZYM_OPENSSL)
    foreach(run courier per_source logged_peer)
      add_test(NAME web_https_${run}
               COMMAND ${ZYM_WEB_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/https_test.py
                       $<TARGET_FILE:zymapp-telnet> ${ZYM_WEB_STATIC} ${run} ${host_arguments})
      set_tests_properties(web_https_${run} PROPERTIES
        TIMEOUT 180 LABELS web ENVIRONMENT "${browser_environment};ZYM_NGINX=${ZYM_NGINX}")
    endforeach()
  endif()
endif()

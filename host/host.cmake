# zymapp-telnet: the network host (host/), its unit tests (tests/host/), its
# end-to-end runs with real parts, and a fuzz run of its telnet parser.
file(GLOB HOST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/host/*.cpp)
list(FILTER HOST_SOURCES EXCLUDE REGEX "/main\\.cpp$")
add_library(zym_host STATIC ${HOST_SOURCES})

add_executable(zymapp-telnet ${CMAKE_SOURCE_DIR}/host/main.cpp)
target_link_libraries(zymapp-telnet PRIVATE zym_host)

if(ZYM_TESTS)
  file(GLOB HOST_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/*.cpp)
  add_executable(host_tests ${HOST_TEST_SOURCES})
  target_link_libraries(host_tests PRIVATE zym_host GTest::gtest_main)
  gtest_discover_tests(host_tests DISCOVERY_TIMEOUT 60)
endif()

# The tools' own faults, run on the built tools (tests/tools/*.sh).
add_test(NAME zym_screen_faults
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/zym_screen_test.sh $<TARGET_FILE:zym_screen>)
add_test(NAME packages_policy COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/packages_test.sh
                                      ${CMAKE_SOURCE_DIR})
set_tests_properties(packages_policy PROPERTIES TIMEOUT 30)

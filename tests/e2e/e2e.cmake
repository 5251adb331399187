# End-to-end runs of the built zymapp in a real terminal: tmux at 80 x 25,
# driven by tests/e2e/zymapp_e2e.py (Python 3, standard library only). Each run
# has its own tmux server and temporary working directory, so they can run in
# parallel. Without tmux or Python they are left out.
find_program(ZYM_TMUX tmux)
find_package(Python3 COMPONENTS Interpreter)
if(ZYM_TMUX AND Python3_Interpreter_FOUND)
  foreach(run distro courier artist_via_side_screens courier_file_refused
            courier_file_refused_stderr_full sigterm sighup sigint break_at_prompt too_small version_inline
            input_ends input_from_null input_ends_later input_not_a_terminal input_closed unknown_utf8_locale stalled_terminal
            courier_file_size_limit courier_notify_fd_not_a_socket stopped_and_continued)
    add_test(NAME e2e_${run}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/zymapp_e2e.py
                     $<TARGET_FILE:zymapp> ${run})
    set_tests_properties(e2e_${run} PROPERTIES TIMEOUT 120 LABELS e2e)
  endforeach()
else()
  message(STATUS "tmux or Python 3 not found: the end-to-end tests are left out")
endif()

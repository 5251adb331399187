# The built zymapp in a real xterm under Xvfb, screenshots checked against the
# program's own model: every pixel of a black cell must be black (see
# tests/xterm/xterm_screens.py). Each run has its own X display, so it runs in
# parallel with the rest. Without one of the X tools below (ImageMagick's
# import takes the screenshots) or Python it is left out.
find_program(ZYM_XVFB Xvfb)
find_program(ZYM_XTERM xterm)
find_program(ZYM_XDOTOOL xdotool)
find_program(ZYM_XWININFO xwininfo)
find_program(ZYM_XMODMAP xmodmap)
find_program(ZYM_IMPORT import)
find_package(Python3 COMPONENTS Interpreter)
if(ZYM_XVFB AND ZYM_XTERM AND ZYM_XDOTOOL AND ZYM_XWININFO AND ZYM_XMODMAP AND ZYM_IMPORT
   AND Python3_Interpreter_FOUND)
  add_test(NAME xterm_screens
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/xterm_screens.py
                   $<TARGET_FILE:zymapp> $<TARGET_FILE:zym_screen>)
  set_tests_properties(xterm_screens PROPERTIES TIMEOUT 120 LABELS xterm)
else()
  message(STATUS "Xvfb, xterm, xdotool, xwininfo, xmodmap, import or Python 3 not found: "
                 "the xterm screen test is left out")
endif()

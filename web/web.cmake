# The web page's files, gathered into one folder that websocketd serves:
# ${ZYM_WEB_STATIC}. xterm.js comes from npm at the version package-lock.json
# pins (npm ci); the font is made from Debian's VGA console font
# (tools/vgafont.py). Nothing on the page is loaded from elsewhere.
# Built with the tests, or on its own with -DZYM_WEB=ON (web/serve.sh).
option(ZYM_WEB "Build the web page" ${ZYM_TESTS})
if(NOT ZYM_WEB)
  return()
endif()

find_program(ZYM_NPM npm)
set(ZYM_WEB_PYTHON /usr/bin/python3 CACHE FILEPATH
    "Debian's Python, with python3-fonttools and python3-selenium")
set(ZYM_WEB_CONSOLE_FONTS /usr/share/consolefonts)
execute_process(COMMAND ${ZYM_WEB_PYTHON} -c "import fontTools" RESULT_VARIABLE fonttools_missing
                OUTPUT_QUIET ERROR_QUIET)
if(NOT ZYM_NPM OR fonttools_missing OR NOT EXISTS ${ZYM_WEB_CONSOLE_FONTS}/Uni2-VGA16.psf.gz)
  message(STATUS "npm, python3-fonttools or console-setup-linux's fonts not found: "
                 "the web page is left out")
  return()
endif()

set(ZYM_WEB_SOURCE ${CMAKE_CURRENT_LIST_DIR})
set(ZYM_WEB_NPM ${CMAKE_BINARY_DIR}/web/npm)
set(ZYM_WEB_STATIC ${CMAKE_BINARY_DIR}/web/static)
set(ZYM_WEB_PAGE index.html zymapp.mjs telnet.mjs transfer.mjs zymapp.css)
file(MAKE_DIRECTORY ${ZYM_WEB_NPM} ${ZYM_WEB_STATIC}/xterm)

add_custom_command(
  OUTPUT ${ZYM_WEB_NPM}/node_modules/.package-lock.json
  COMMAND ${CMAKE_COMMAND} -E copy ${ZYM_WEB_SOURCE}/package.json
          ${ZYM_WEB_SOURCE}/package-lock.json ${ZYM_WEB_NPM}
  COMMAND ${ZYM_NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY ${ZYM_WEB_NPM}
  DEPENDS ${ZYM_WEB_SOURCE}/package.json ${ZYM_WEB_SOURCE}/package-lock.json
  COMMENT "npm ci: xterm.js for the web page")

add_custom_command(
  OUTPUT ${ZYM_WEB_STATIC}/vga.ttf
  COMMAND ${ZYM_WEB_PYTHON} ${CMAKE_SOURCE_DIR}/tools/vgafont.py ${ZYM_WEB_STATIC}/vga.ttf
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/vgafont.py ${CMAKE_SOURCE_DIR}/tools/bin2png.py
  COMMENT "The web page's VGA font")

set(page_outputs)
foreach(file ${ZYM_WEB_PAGE})
  add_custom_command(
    OUTPUT ${ZYM_WEB_STATIC}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${ZYM_WEB_SOURCE}/${file} ${ZYM_WEB_STATIC}/${file}
    DEPENDS ${ZYM_WEB_SOURCE}/${file})
  list(APPEND page_outputs ${ZYM_WEB_STATIC}/${file})
endforeach()

set(xterm ${ZYM_WEB_NPM}/node_modules/@xterm/xterm)
add_custom_command(
  OUTPUT ${ZYM_WEB_STATIC}/xterm/xterm.mjs ${ZYM_WEB_STATIC}/xterm/xterm.css
  COMMAND ${CMAKE_COMMAND} -E copy ${xterm}/lib/xterm.mjs ${xterm}/css/xterm.css ${xterm}/LICENSE
          ${ZYM_WEB_STATIC}/xterm
  DEPENDS ${ZYM_WEB_NPM}/node_modules/.package-lock.json)

add_custom_target(zym_web ALL
  DEPENDS ${page_outputs} ${ZYM_WEB_STATIC}/vga.ttf ${ZYM_WEB_STATIC}/xterm/xterm.mjs)

# Installed: the page's files, the launch script and the systemd unit, whose
# paths are set when it is installed (web/install_unit.cmake).
include(GNUInstallDirs)
install(DIRECTORY ${ZYM_WEB_STATIC}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zymapp/web)
install(PROGRAMS ${ZYM_WEB_SOURCE}/zymapp-websocketd DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zymapp)
install(CODE "set(ZYM_WEB_SOURCE \"${ZYM_WEB_SOURCE}\")
              set(ZYM_WEB_STAGE \"${CMAKE_BINARY_DIR}/web\")
              set(ZYM_WEB_LIBEXECDIR \"${CMAKE_INSTALL_LIBEXECDIR}\")
              set(ZYM_WEB_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
              set(ZYM_WEB_SBINDIR \"${CMAKE_INSTALL_SBINDIR}\")")
install(SCRIPT ${ZYM_WEB_SOURCE}/install_unit.cmake)

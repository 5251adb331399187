# Run by CPack on the staged files, before it makes the package: turns the
# plain install into the layout Debian asks for.
#   games/               the programs of manual section 6, out of bin/
#   share/man/...        every manual page compressed (gzip -9n)
#   share/doc/zymapp/    copyright (machine-readable, from LICENSE),
#                        changelog.gz (CHANGES), changelog.Debian.gz
set(stage ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})

# Debian keeps games and demos, the programs of manual section 6, in /usr/games.
set(bin ${stage}/${CPACK_ZYM_BIN_DIR})
file(GLOB section6 RELATIVE ${stage}/${CPACK_ZYM_MAN_DIR}/man6 ${stage}/${CPACK_ZYM_MAN_DIR}/man6/*.6)
foreach(page ${section6})
  string(REGEX REPLACE "\\.6$" "" program ${page})
  if(EXISTS ${bin}/${program})
    file(MAKE_DIRECTORY ${stage}/games)
    file(RENAME ${bin}/${program} ${stage}/games/${program})
  endif()
endforeach()
file(GLOB left ${bin}/*)
if(NOT left)
  file(REMOVE_RECURSE ${bin})
endif()

file(GLOB pages ${stage}/${CPACK_ZYM_MAN_DIR}/man*/*)
foreach(page ${pages})
  execute_process(COMMAND gzip -9n ${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(doc ${stage}/${CPACK_ZYM_DOC_DIR})

# copyright: the licence's notice and text in the copyright format's fields.
file(STRINGS ${doc}/LICENSE lines)
set(copyright "")
set(text "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(copyright ${CMAKE_MATCH_1})
  elseif(copyright AND NOT (text STREQUAL "" AND line STREQUAL ""))
    if(line STREQUAL "")
      string(APPEND text " .\n")
    else()
      string(APPEND text " ${line}\n")
    endif()
  endif()
endforeach()
if(copyright STREQUAL "" OR text STREQUAL "")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by the licence's text")
endif()
file(WRITE ${doc}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${copyright}\n"
     "License: Expat\n"
     "${text}")
file(REMOVE ${doc}/LICENSE)

file(RENAME ${doc}/CHANGES ${doc}/changelog)
file(COPY_FILE ${CPACK_ZYM_DEBIAN_CHANGELOG} ${doc}/changelog.Debian)
foreach(changelog changelog changelog.Debian)
  execute_process(COMMAND gzip -9n ${doc}/${changelog} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# What `cmake --install` puts where: each program in bin/ with its manual
# page, and the licence and changes under share/doc/zymapp/.
include(GNUInstallDirs)

# zym_install_program(TARGET SECTION): the program TARGET in bin/ and its
# manual page docs/TARGET.SECTION (mdoc) in the manual's section SECTION.
# With the tests on, the page is linted too.
function(zym_install_program target section)
  set(page ${PROJECT_SOURCE_DIR}/docs/${target}.${section})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  if(ZYM_TESTS)
    add_test(NAME manual_${target} COMMAND mandoc -T lint -W warning ${page})
  endif()
endfunction()

# Section 6, games and demos: zymapp is a piece of the art scene, not a
# tool for running the system.
zym_install_program(zymapp 6)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGES
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

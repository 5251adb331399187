# The tests of what users and packagers install: `cmake --install` into a
# temporary prefix (tests/install.sh), and the Debian packages built from a
# copy of the source tree with dpkg-buildpackage, linted, installed into this
# machine and removed again (tests/debian_packages.sh; see debian/).
if(NOT ZYM_TESTS)
  return()
endif()

add_test(NAME install COMMAND sh ${PROJECT_SOURCE_DIR}/tests/install.sh ${CMAKE_BINARY_DIR}
                              ${CMAKE_COMMAND})
# Installs stage the units in the build tree: one install at a time.
set_tests_properties(install PROPERTIES TIMEOUT 60 LABELS package RESOURCE_LOCK build_install)

# The package build compiles the whole program once more: one configuration
# of the suite runs it (test.sh turns it off for the sanitizer and Release runs).
option(ZYM_PACKAGE_TEST "Build, install and remove the Debian packages in the suite" ON)
if(ZYM_PACKAGE_TEST)
  include(ProcessorCount)
  ProcessorCount(processors)
  if(processors EQUAL 0)
    set(processors 1)
  elseif(processors GREATER 4)
    set(processors 4)
  endif()
  add_test(NAME debian_packages
           COMMAND sh ${PROJECT_SOURCE_DIR}/tests/debian_packages.sh ${PROJECT_SOURCE_DIR}
                   ${processors})
  set_tests_properties(debian_packages PROPERTIES
    TIMEOUT 1500 LABELS package SKIP_RETURN_CODE 77 RESOURCE_LOCK system_packages)
endif()

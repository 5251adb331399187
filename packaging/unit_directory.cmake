# Included by the install scripts of the systemd units: `units` is where they
# go, PREFIX/lib/systemd/system, or /lib/systemd/system for the prefix /usr as
# Debian keeps them.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(units /lib/systemd/system)
else()
  set(units ${CMAKE_INSTALL_PREFIX}/lib/systemd/system)
endif()

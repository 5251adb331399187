# The spool (spool/): delivery into it for the host, listing, claiming and
# filing away for zymapp-spool.
file(GLOB SPOOL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/spool/*.cpp)
add_library(zym_spool STATIC ${SPOOL_SOURCES})

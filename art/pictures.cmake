# The built-in pictures. Every art/*.pic source is crunched at build time by
# the host tool `crunch` into one generated C++ source of CrunchedImage
# constants, which joins the core library. A fault in a source fails the build
# with "file:line: message".

# The source parser and encoder, shared by the tool and the tests.
add_library(zym_art OBJECT tools/art.cpp)

add_executable(crunch tools/crunch.cpp screen/cp437.cpp)
target_link_libraries(crunch PRIVATE zym_art)

file(GLOB PICTURE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/art/*.pic)
set(PICTURES_GENERATED ${CMAKE_BINARY_DIR}/generated/pictures.cpp)
add_custom_command(
  OUTPUT ${PICTURES_GENERATED}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND crunch ${PICTURES_GENERATED} ${PICTURE_SOURCES}
  DEPENDS crunch ${PICTURE_SOURCES}
  COMMENT "Crunching the pictures under art/"
  VERBATIM)
list(APPEND CORE_SOURCES ${PICTURES_GENERATED})

# zym_screen: draws built-in pictures, picture sources or crunched stream
# files into a .BIN screen (see tools/bin2png.py for PNG and .ANS).
add_executable(zym_screen tools/zym_screen.cpp)
target_link_libraries(zym_screen PRIVATE zym_art zym_headless)

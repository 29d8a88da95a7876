# Text screen, keyboard, mouse and clock, with the window (SDL2), terminal and headless front ends.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::KORVAN_SDL2)
  pkg_check_modules(KORVAN_SDL2 REQUIRED IMPORTED_TARGET sdl2)
endif()
if(NOT TARGET PkgConfig::KORVAN_TERMKEY)
  pkg_check_modules(KORVAN_TERMKEY REQUIRED IMPORTED_TARGET termkey)
endif()
find_package(ZLIB REQUIRED)
list(APPEND KORVAN_SOURCES
  text_screen.cpp
  console_font.cpp
  keyboard.cpp
  mouse.cpp
  clock.cpp
  async_events.cpp
  front_end.cpp
  front_end_window.cpp
  sdl_keys.cpp
  front_end_terminal.cpp
  terminal_keys.cpp
  terminal_glyphs.cpp)
list(APPEND KORVAN_LIBS PkgConfig::KORVAN_SDL2 PkgConfig::KORVAN_TERMKEY ZLIB::ZLIB)

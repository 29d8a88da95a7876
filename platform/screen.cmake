# Text screen, keyboard, mouse and clock, with the window (SDL2), terminal and headless front ends.
korvan_system_library(SDL2 sdl2)
korvan_system_library(TERMKEY termkey)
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
  sdl_library.cpp
  sdl_keys.cpp
  front_end_terminal.cpp
  terminal_keys.cpp
  terminal_glyphs.cpp)
# SDL2 is loaded at run time (sdl_library.cpp) by the window front end and the SDL audio back end,
# so programs must not carry it as a start-up dependency. Its headers are still needed, and code
# outside this library (the key-table test) may call it directly: the link stays, but with
# --as-needed a program records it only when it really refers to one of its symbols.
if(NOT TARGET korvan_sdl2_on_demand)
  add_library(korvan_sdl2_on_demand INTERFACE)
  target_link_libraries(korvan_sdl2_on_demand INTERFACE PkgConfig::KORVAN_SDL2 ${CMAKE_DL_LIBS})
  target_link_options(korvan_sdl2_on_demand INTERFACE LINKER:--as-needed)
endif()
list(APPEND KORVAN_LIBS korvan_sdl2_on_demand PkgConfig::KORVAN_TERMKEY ZLIB::ZLIB)

# Text screen, keyboard, mouse and clock, with the window (SDL2), terminal and headless front ends.
korvan_system_library(SDL2 sdl2)
korvan_system_library(TERMKEY termkey)
find_package(ZLIB REQUIRED)
list(APPEND KORVAN_SOURCES
  text_screen.cpp
  console_font.cpp
  keyboard.cpp
  key_layouts.cpp
  mouse.cpp
  clock.cpp
  async_events.cpp
  wake_up.cpp
  front_end.cpp
  termination.cpp
  front_end_window.cpp
  sdl_library.cpp
  sdl_keys.cpp
  front_end_terminal.cpp
  terminal_keys.cpp
  terminal_glyphs.cpp
  terminal_colours.cpp)
# SDL2 is loaded at run time (sdl_library.cpp) by the window front end and the SDL audio back end,
# so programs must not carry it as a start-up dependency. Its headers are still needed, and code
# outside this library (the key-table test) may call it directly: the link stays, but with
# --as-needed a program records it only when it really refers to one of its symbols.
if(NOT TARGET korvan_sdl2_on_demand)
  add_library(korvan_sdl2_on_demand INTERFACE)
  target_link_libraries(korvan_sdl2_on_demand INTERFACE PkgConfig::KORVAN_SDL2 ${CMAKE_DL_LIBS})
  target_link_options(korvan_sdl2_on_demand INTERFACE LINKER:--as-needed)
endif()
# The key decoder and the decompressor are loaded at run time as well (terminal_keys.cpp,
# console_font.cpp), by the terminal front end and the console font reader, which are all that use
# them: only their headers are needed here, and no program links them.
if(NOT TARGET korvan_screen_on_demand)
  add_library(korvan_screen_on_demand INTERFACE)
  foreach(_library PkgConfig::KORVAN_TERMKEY ZLIB::ZLIB)
    foreach(_property INCLUDE_DIRECTORIES COMPILE_OPTIONS COMPILE_DEFINITIONS)
      get_target_property(_value ${_library} INTERFACE_${_property})
      if(_value)
        set_property(TARGET korvan_screen_on_demand APPEND PROPERTY INTERFACE_${_property} ${_value})
      endif()
    endforeach()
  endforeach()
  target_link_libraries(korvan_screen_on_demand INTERFACE ${CMAKE_DL_LIBS})
endif()
list(APPEND KORVAN_LIBS korvan_sdl2_on_demand korvan_screen_on_demand)

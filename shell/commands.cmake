# The command-line modes of korvan (--info, --render, --convert, --help, --version).
list(APPEND KORVAN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/render_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/song_end.cpp
  ${CMAKE_CURRENT_LIST_DIR}/song_info.cpp)
list(APPEND KORVAN_LIBS korvan_formats korvan_playback korvan_version)

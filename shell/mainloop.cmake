# The menu bar with every command, the desktop, the main loop and Quit.
list(APPEND KORVAN_SOURCES main_menu.cpp main_loop.cpp song_state.cpp desktop.cpp)
list(APPEND KORVAN_LIBS korvan_ui korvan_config korvan_playback)

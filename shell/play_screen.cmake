# The play screen with its windows, Continue and Restart, Rename and the play instrument window.
list(APPEND KORVAN_SOURCES play_screen.cpp play_windows.cpp play_instrument.cpp)
list(APPEND KORVAN_LIBS korvan_editors korvan_instruments korvan_ui korvan_config korvan_playback)

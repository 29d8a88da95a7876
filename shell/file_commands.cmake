# The song file commands, the command shells, the rescue file, and the Info menu's dialogs.
list(APPEND KORVAN_SOURCES file_commands.cpp info_commands.cpp)
list(APPEND KORVAN_LIBS korvan_editors korvan_instruments korvan_formats korvan_ui korvan_config korvan_playback)

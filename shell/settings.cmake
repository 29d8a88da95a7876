# The Options menu's sound, MIDI, video and directories dialogs.
list(APPEND KORVAN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_commands.cpp)
list(APPEND KORVAN_LIBS korvan_config)

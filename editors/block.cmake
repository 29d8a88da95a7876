# Blocks, the clipboard, block files and the editing tools: functions over the song and the
# editing state.
list(APPEND KORVAN_SOURCES block.cpp block_file.cpp tools.cpp block_keys.cpp tools_menu.cpp undo_keys.cpp)

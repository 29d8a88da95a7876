# The edit settings command and the track editor's block and tools keys.
list(APPEND KORVAN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/edit_commands.cpp)

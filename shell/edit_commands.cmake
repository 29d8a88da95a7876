# The Song menu's editing screen and Song Init Settings, the edit settings command and the track
# editor's block and tools keys.
list(APPEND KORVAN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/edit_commands.cpp)
list(APPEND KORVAN_LIBS korvan_editors)

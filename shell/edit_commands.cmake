# The Song menu's editing screen and Song Init Settings, and the edit settings command.
list(APPEND KORVAN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/edit_commands.cpp)
list(APPEND KORVAN_LIBS korvan_editors)

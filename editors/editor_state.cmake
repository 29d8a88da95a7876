# The editing state shared by the editing screen, its editors, the block code and the tools.
list(APPEND KORVAN_SOURCES editor_state.cpp)

# The editing state shared by the editing screen, its editors, the block code and the tools.
list(APPEND KORVAN_SOURCES editor_state.cpp)
# Until instruments/ has sources it makes no library; the editors then build without it.
if(NOT TARGET korvan_instruments)
  list(REMOVE_ITEM KORVAN_LIBS korvan_instruments)
endif()

# The track display, the channel headings and the sequence and pattern lists (shared by the play
# screen and the editing screen).
list(APPEND KORVAN_SOURCES track_display.cpp midi_notes.cpp)
# Until instruments/ has sources it makes no library; the editors then build without it.
if(NOT TARGET korvan_instruments)
  list(REMOVE_ITEM KORVAN_LIBS korvan_instruments)
endif()

# The track display, the channel headings and the sequence and pattern lists (shared by the play
# screen and the editing screen).
list(APPEND KORVAN_SOURCES track_display.cpp midi_notes.cpp)

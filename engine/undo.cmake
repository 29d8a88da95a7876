# The undo journal beside the song model.
list(APPEND KORVAN_SOURCES undo_journal.cpp)

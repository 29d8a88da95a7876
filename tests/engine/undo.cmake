# The undo journal: random edits undone to the start, compared with the saved module bytes.
korvan_test(undo_journal_test SOURCES undo_journal_test.cpp LIBS korvan_formats)

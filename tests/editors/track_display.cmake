# The track display, the channel headings and the sequence and pattern lists.
korvan_test(track_display_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/track_display_test.cpp LIBS korvan_editors)

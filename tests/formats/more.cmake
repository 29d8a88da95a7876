korvan_test(more_formats_test
  SOURCES stm_test.cpp f669_test.cpp mtm_test.cpp okt_test.cpp med_test.cpp module_image_test.cpp
  LIBS korvan_formats)
# Real modules through the whole open path, the player and the information command.
korvan_test(more_corpus_test SOURCES more_corpus_test.cpp LIBS korvan_shell korvan_formats)
# Open or refuse: every corpus file against the format the peer player finds in it.
korvan_test(verdict_corpus_test SOURCES verdict_corpus_test.cpp LIBS korvan_formats korvan_platform)

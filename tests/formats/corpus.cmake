# Real modules through the whole open path, the player and the information command.
korvan_test(corpus_open_test SOURCES corpus_open_test.cpp LIBS korvan_shell korvan_formats)
# Open or refuse: every corpus file against the format the peer player finds in it.
korvan_test(verdict_corpus_test SOURCES verdict_corpus_test.cpp LIBS korvan_formats korvan_platform)

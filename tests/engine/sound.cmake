# The sound engine: song model, player, mixer, headless rendering.
korvan_test(song_test SOURCES song_test.cpp LIBS korvan_engine)

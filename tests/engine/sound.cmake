# The sound engine: song model, player, mixer, headless rendering.
korvan_test(song_test SOURCES song_test.cpp LIBS korvan_engine)
korvan_test(player_test SOURCES player_test.cpp LIBS korvan_engine)
korvan_test(mixer_test SOURCES mixer_test.cpp LIBS korvan_engine)
korvan_test(playback_test SOURCES playback_test.cpp LIBS korvan_engine)

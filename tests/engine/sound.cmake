# Playback: player, mixer, headless rendering.
korvan_test(player_test SOURCES player_test.cpp LIBS korvan_playback)
korvan_test(mixer_test SOURCES mixer_test.cpp LIBS korvan_playback)
korvan_test(playback_test SOURCES playback_test.cpp LIBS korvan_playback)

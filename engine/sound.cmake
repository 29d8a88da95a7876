# The sound engine: song model, player, mixer and the headless renderer.
list(APPEND KORVAN_SOURCES song.cpp player.cpp effects.cpp mixer.cpp playback.cpp render.cpp)

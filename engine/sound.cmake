# The sound engine: player, mixer and the headless renderer.
list(APPEND KORVAN_SOURCES player.cpp effects.cpp mixer.cpp playback.cpp render.cpp)

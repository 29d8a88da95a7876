# The audio path under a watch of the allocator and the lock functions.
korvan_test(audio_safety_test SOURCES audio_safety_test.cpp audio_watch.cpp
  LIBS korvan_formats korvan_playback ${CMAKE_DL_LIBS})

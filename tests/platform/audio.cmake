korvan_test(audio_test SOURCES audio_test.cpp LIBS korvan_platform)

# The sound and MIDI driver interface: driver files, output buffers, the audio lock.
list(APPEND KORVAN_SOURCES sound_driver.cpp)

# Audio output (SDL default device, WAVE writer, silent device) and MIDI input (none, RtMidi on
# the ALSA sequencer).
find_package(Threads REQUIRED)
korvan_system_library(SDL2 sdl2)
korvan_system_library(RTMIDI rtmidi)
korvan_system_library(ALSA alsa)
list(APPEND KORVAN_SOURCES audio.cpp audio_sdl.cpp midi.cpp)
list(APPEND KORVAN_LIBS PkgConfig::KORVAN_RTMIDI PkgConfig::KORVAN_ALSA Threads::Threads)

# Audio output (SDL default device, WAVE writer, silent device) and MIDI input (none, RtMidi on
# the ALSA sequencer).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
if(NOT TARGET PkgConfig::KORVAN_SDL2)
  pkg_check_modules(KORVAN_SDL2 REQUIRED IMPORTED_TARGET sdl2)
endif()
if(NOT TARGET PkgConfig::KORVAN_RTMIDI)
  pkg_check_modules(KORVAN_RTMIDI REQUIRED IMPORTED_TARGET rtmidi)
endif()
list(APPEND KORVAN_SOURCES audio.cpp audio_sdl.cpp midi.cpp)
list(APPEND KORVAN_LIBS PkgConfig::KORVAN_SDL2 PkgConfig::KORVAN_RTMIDI Threads::Threads)

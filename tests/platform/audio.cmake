korvan_test(audio_test SOURCES audio_test.cpp LIBS korvan_platform)
# MIDI input through the RtMidi module, run in a small child program copied into install-like trees.
add_executable(midi_probe midi_probe.cpp)
target_link_libraries(midi_probe PRIVATE korvan_platform)
korvan_test(midi_test SOURCES midi_test.cpp LIBS korvan_platform)
get_target_property(_moduledir korvan_rtmidi KORVAN_MODULEDIR)
get_target_property(_moduledir_from_bin korvan_rtmidi KORVAN_MODULEDIR_FROM_BIN)
target_compile_definitions(midi_test PRIVATE
  KORVAN_MODULEDIR="${_moduledir}" KORVAN_MODULEDIR_FROM_BIN="${_moduledir_from_bin}")
add_dependencies(midi_test midi_probe korvan_rtmidi)

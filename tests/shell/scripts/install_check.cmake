# Installs the build into a fresh prefix and starts the installed korvan from an empty
# directory: it must find its driver files under <prefix>/share/korvan, and the RtMidi module
# under <prefix>/lib/korvan.
include("${CMAKE_CURRENT_LIST_DIR}/../../install_prefix.cmake")
korvan_install_prefix(FILES bin/korvan share/korvan/korvan.hlp share/korvan/speaker.drv share/korvan/nomidi.drv
  share/korvan/wavefile.drv lib/korvan/korvan-rtmidi.so)
# Without a display or a terminal to show its desktop in, korvan stops after start-up (code 4).
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
  SDL_AUDIODRIVER=dummy "${WORK}/prefix/bin/korvan"
  WORKING_DIRECTORY "${WORK}/run" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 4)
  message(FATAL_ERROR "installed korvan exited with ${rc}:\n${out}")
endif()
# Found but without a sound card: error 6, not 1 (file not found). The MIDI driver loads.
if(NOT out MATCHES "speaker.drv failed with error 6" OR out MATCHES "nomidi.drv failed")
  message(FATAL_ERROR "installed korvan did not find its drivers:\n${out}")
endif()
# With the RtMidi driver chosen, the installed korvan loads the installed module (the loader's
# own report says from where; without a sequencer the driver then fails with error 6 all the same).
file(WRITE "${WORK}/run/KORVAN.INI" "[MIDI]\nDriver=alsamidi.drv\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
  SDL_AUDIODRIVER=dummy LD_DEBUG=files "${WORK}/prefix/bin/korvan"
  WORKING_DIRECTORY "${WORK}/run" OUTPUT_VARIABLE out ERROR_VARIABLE loader RESULT_VARIABLE rc)
string(FIND "${loader}" "file=${WORK}/prefix/bin/../lib/korvan/korvan-rtmidi.so [0];  dynamically loaded" at)
if(NOT rc EQUAL 4 OR at EQUAL -1)
  message(FATAL_ERROR "installed korvan did not load its RtMidi module (exit ${rc}):\n${out}")
endif()
file(REMOVE_RECURSE "${WORK}")

# Audio output (SDL default device, WAVE writer, silent device) and MIDI input (none, RtMidi on
# the ALSA sequencer).
find_package(Threads REQUIRED)
korvan_system_library(SDL2 sdl2)
korvan_system_library(RTMIDI rtmidi)
korvan_system_library(ALSA alsa)
list(APPEND KORVAN_SOURCES audio.cpp audio_sdl.cpp midi.cpp)
# The SDL back end quietens ALSA through the library SDL loads anyway (audio_sdl.cpp): only ALSA's
# headers are used here.
if(NOT TARGET korvan_alsa_headers)
  add_library(korvan_alsa_headers INTERFACE)
  foreach(_property INCLUDE_DIRECTORIES COMPILE_OPTIONS COMPILE_DEFINITIONS)
    get_target_property(_value PkgConfig::KORVAN_ALSA INTERFACE_${_property})
    if(_value)
      set_property(TARGET korvan_alsa_headers APPEND PROPERTY INTERFACE_${_property} ${_value})
    endif()
  endforeach()
endif()
list(APPEND KORVAN_LIBS korvan_alsa_headers Threads::Threads ${CMAKE_DL_LIBS})
# The sanitizer builds load ALSA at start all the same. A library loaded later keeps its
# thread-local variables in a heap block, and the leak checker of GCC 12's runtime takes such a
# block that starts 16 bytes into a page for one with an older C library's header in front: it
# reads a range from the allocator's own header and its tracer faults on it at exit ("Tracer
# caught signal 11"). ALSA's one thread-local variable is set on the calling thread whenever SDL
# lists the devices, so one start in about a hundred whose sound driver probed ALSA ended that
# way. Loaded at start, the variable lives in the static block the checker knows. (The programs
# link with --as-needed, which would drop a library none of their code calls.)
if(KORVAN_SANITIZE)
  list(JOIN KORVAN_ALSA_LINK_LIBRARIES "," _alsa)
  list(APPEND KORVAN_LIBS "-Wl,--push-state,--no-as-needed,${_alsa},--pop-state")
endif()

# The RtMidi back end is the module korvan-rtmidi.so (rtmidi_module.h), the one target that links
# RtMidi and, through it, ALSA and JACK. It is built beside the programs, where midi.cpp looks
# first, and installed under <libdir>/korvan, where it looks next: from the program's bin folder,
# then at the configured path.
if(NOT TARGET korvan_rtmidi)
  add_library(korvan_rtmidi MODULE rtmidi_input.cpp)
  set_target_properties(korvan_rtmidi PROPERTIES
    OUTPUT_NAME korvan-rtmidi PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(korvan_rtmidi PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(korvan_rtmidi PRIVATE PkgConfig::KORVAN_RTMIDI Threads::Threads)
  install(TARGETS korvan_rtmidi LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvan)
endif()
# Where midi.cpp looks after the program's own folder; kept on the module target for the tests.
set(_moduledir "${CMAKE_INSTALL_FULL_LIBDIR}/korvan")
file(RELATIVE_PATH _moduledir_from_bin "${CMAKE_INSTALL_FULL_BINDIR}" "${_moduledir}")
set_target_properties(korvan_rtmidi PROPERTIES
  KORVAN_MODULEDIR "${_moduledir}" KORVAN_MODULEDIR_FROM_BIN "${_moduledir_from_bin}")
set_source_files_properties(midi.cpp PROPERTIES COMPILE_DEFINITIONS
  "KORVAN_MODULEDIR=\"${_moduledir}\";KORVAN_MODULEDIR_FROM_BIN=\"${_moduledir_from_bin}\"")

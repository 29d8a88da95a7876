# Installs the build as a package would, moves the installed tree elsewhere and runs the programs
# from there, from an empty folder: korvan must find its settings and drivers relative to its own
# location (not at the configured prefix, not in the build), and every mode and a converter must
# work from the moved copy. Also checks that the desktop's MIME database, given the installed
# types, tells a KVS and an OKT file by their content.
include("${CMAKE_CURRENT_LIST_DIR}/../../install_prefix.cmake")
set(converters vocin vocout wavin wavout pcin pcout)
set(files bin/korvan bin/korvset bin/lyzconv lib/korvan/korvan-rtmidi.so
  share/korvan/korvan.hlp share/korvan/KORVAN.INI share/korvan/INSTLIB.INI
  share/applications/korvan.desktop share/mime/packages/korvan.xml
  share/icons/hicolor/scalable/apps/korvan.svg share/icons/hicolor/48x48/apps/korvan.png
  share/bash-completion/completions/korvan
  share/man/man1/korvan.1.gz share/man/man1/korvset.1.gz share/man/man1/lyzconv.1.gz)
foreach(c IN LISTS converters)
  list(APPEND files bin/${c} share/man/man1/${c}.1.gz share/bash-completion/completions/${c})
endforeach()
korvan_install_prefix(STRIP FILES ${files})

# Nothing installed may name the build tree (a search path or a run path into it).
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" build_pattern "${BUILD}")
file(GLOB programs "${WORK}/prefix/bin/*" "${WORK}/prefix/lib/korvan/*")
foreach(p IN LISTS programs)
  file(STRINGS "${p}" hits REGEX "${build_pattern}")
  if(hits)
    message(FATAL_ERROR "${p} names the build tree: ${hits}")
  endif()
endforeach()

# The moved copy knows neither the build nor where it was installed.
file(RENAME "${WORK}/prefix" "${WORK}/moved")
set(bin "${WORK}/moved/bin")
set(env "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy
  "XDG_CONFIG_HOME=${WORK}/xdg" "PATH=/usr/bin:/bin")
function(run expected_rc)
  execute_process(COMMAND ${env} ${ARGN} WORKING_DIRECTORY "${WORK}/run" INPUT_FILE /dev/null
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc STREQUAL "${expected_rc}")
    message(FATAL_ERROR "${ARGN}: exit ${rc}, not ${expected_rc}\n${out}${err}")
  endif()
  set(out "${out}${err}" PARENT_SCOPE)
endfunction()

run(0 "${bin}/korvan" --version)
if(NOT out MATCHES "^korvan [0-9]+\\.[0-9]+\\.[0-9]+\nbuilt from ")
  message(FATAL_ERROR "korvan --version printed:\n${out}")
endif()

# A driver only the moved tree has, named by the settings only the moved tree has: found (error 6,
# no sound card, rather than 1, not found) only when both are looked for beside the program.
file(COPY_FILE "${WORK}/moved/share/korvan/speaker.drv" "${WORK}/moved/share/korvan/moved.drv")
file(READ "${WORK}/moved/share/korvan/KORVAN.INI" ini)
string(REPLACE "Driver=speaker.drv" "Driver=moved.drv" ini "${ini}")
file(WRITE "${WORK}/moved/share/korvan/KORVAN.INI" "${ini}")
run(4 "${bin}/korvan")
if(NOT out MATCHES "moved.drv failed with error 6")
  message(FATAL_ERROR "the moved korvan did not use its own settings and drivers:\n${out}")
endif()

# A four-channel module of one empty pattern, with a name to find again.
set(mod "${WORK}/run/tiny.mod")
file(WRITE "${mod}" "installed")
execute_process(COMMAND truncate -s 1080 "${mod}")
file(APPEND "${mod}" "M.K.")
execute_process(COMMAND truncate -s 2108 "${mod}")
run(0 "${bin}/korvan" --info tiny.mod)
if(NOT out MATCHES "Songname: installed")
  message(FATAL_ERROR "korvan --info printed:\n${out}")
endif()
run(0 "${bin}/korvan" --convert tiny.mod tiny.kvs)
run(0 "${bin}/korvan" --render tiny.wav --seconds 0.2 --format 8m tiny.kvs)
# A converter from the moved tree turns the rendering into an instrument.
run(0 "${bin}/wavin" tiny.wav)
file(SIZE "${WORK}/run/tiny.NTI" size)
if(NOT EXISTS "${WORK}/run/tiny.HDR" OR size EQUAL 0)
  message(FATAL_ERROR "wavin wrote no instrument:\n${out}")
endif()

# The installed types beside the system's: a KVS and an OKT are told by their content.
find_program(UPDATE_MIME update-mime-database)
find_program(GIO gio)
if(NOT UPDATE_MIME OR NOT GIO OR NOT EXISTS /usr/share/mime/packages/freedesktop.org.xml)
  message(FATAL_ERROR "the MIME check needs shared-mime-info and libglib2.0-bin (scripts/deps.sh --test)")
endif()
file(MAKE_DIRECTORY "${WORK}/xdg-data/mime/packages")
file(COPY /usr/share/mime/packages/freedesktop.org.xml "${WORK}/moved/share/mime/packages/korvan.xml"
  DESTINATION "${WORK}/xdg-data/mime/packages")
execute_process(COMMAND "${UPDATE_MIME}" "${WORK}/xdg-data/mime" RESULT_VARIABLE rc)
file(COPY_FILE "${WORK}/run/tiny.kvs" "${WORK}/run/song-without-extension")
file(WRITE "${WORK}/run/oktalyzer-song" "OKTASONG")
execute_process(COMMAND truncate -s 1024 "${WORK}/run/oktalyzer-song")
foreach(pair "song-without-extension=audio/x-kvs" "oktalyzer-song=audio/x-okt" "tiny.mod=audio/x-mod")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 type)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK}/xdg-data" "XDG_DATA_DIRS=${WORK}/xdg-data"
    "${GIO}" info -a standard::content-type "${WORK}/run/${name}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT out MATCHES "content-type: ${type}\n")
    message(FATAL_ERROR "${name} is not ${type}:\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")

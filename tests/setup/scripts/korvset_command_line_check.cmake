# korvset's command line as korvan's: --help and --version answer on standard output, anything
# else is refused with code 2 and a message; without a screen it says so on standard error
# (where a redirected standard output would have hidden it) with code 4.
cmake_policy(SET CMP0007 NEW)
file(MAKE_DIRECTORY "${WORK}")
function(check code stdout_pattern stderr_pattern)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
    "XDG_CONFIG_HOME=${WORK}/xdg" "${BUILD}/bin/korvset" ${ARGN}
    WORKING_DIRECTORY "${WORK}" INPUT_FILE /dev/null
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc STREQUAL code OR NOT out MATCHES "${stdout_pattern}" OR NOT err MATCHES "${stderr_pattern}")
    message(FATAL_ERROR "korvset ${ARGN}: exit ${rc} (wanted ${code})\nstdout:\n${out}\nstderr:\n${err}")
  endif()
endfunction()
check(0 "usage: korvset \\[--window \\| --terminal\\]" "^$" --help)
check(0 "^korvset [0-9]+\\.[0-9]+\\.[0-9]+\nbuilt from [^\n]+\n$" "^$" --version)
check(2 "^$" "^korvset: unknown option --bogus \\(korvset --help lists the options\\)\n$" --bogus)
check(2 "^$" "unknown option -x" --terminal --help -x)
check(2 "^$" "korvset: takes no file name, not even song.kvs" song.kvs)
check(2 "^$" "stand alone" --help --version)
check(4 "INI_Init" "^korvset: no terminal to draw in" --terminal)
if(EXISTS "${WORK}/xdg" OR EXISTS "${WORK}/KORVAN.INI")
  message(FATAL_ERROR "korvset wrote settings without being asked")
endif()
file(REMOVE_RECURSE "${WORK}")

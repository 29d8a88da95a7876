# Installs the build into a fresh prefix: korvset is installed beside korvan with the default
# KORVAN.INI, and started from an empty directory without a display or a terminal it reads the
# settings and says why it cannot show its screen (code 4), writing nothing.
include("${CMAKE_CURRENT_LIST_DIR}/../../install_prefix.cmake")
korvan_install_prefix(FILES bin/korvset share/korvan/KORVAN.INI share/korvan/INSTLIB.INI)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
  "XDG_CONFIG_HOME=${WORK}/xdg" "${WORK}/prefix/bin/korvset" --terminal
  WORKING_DIRECTORY "${WORK}/run" INPUT_FILE /dev/null OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 4 OR NOT out MATCHES "INI_Init:\tLoad and execute KORVAN.INI settings")
  message(FATAL_ERROR "installed korvset exited with ${rc}:\n${out}")
endif()
if(EXISTS "${WORK}/xdg" OR EXISTS "${WORK}/run/KORVAN.INI")
  message(FATAL_ERROR "korvset wrote settings without being asked")
endif()
file(REMOVE_RECURSE "${WORK}")

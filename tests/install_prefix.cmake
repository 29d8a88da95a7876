# Shared by the install tests (run with cmake -P, BUILD and WORK set): installs the build into a
# fresh WORK/prefix and makes WORK/run, an empty folder to start the installed programs from.
# korvan_install_prefix([STRIP] [FILES relative paths...]) fails when the install does or when
# one of the named files is not there afterwards. STRIP installs as a package does, without the
# debugging sections (which name the build tree).
function(korvan_install_prefix)
  cmake_parse_arguments(KI "STRIP" "" "FILES" ${ARGN})
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}/run")
  set(strip)
  if(KI_STRIP)
    set(strip --strip)
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${WORK}/prefix" ${strip}
    RESULT_VARIABLE rc OUTPUT_QUIET)
  if(rc)
    message(FATAL_ERROR "install failed: ${rc}")
  endif()
  foreach(f IN LISTS KI_FILES)
    if(NOT EXISTS "${WORK}/prefix/${f}" AND NOT IS_SYMLINK "${WORK}/prefix/${f}")
      message(FATAL_ERROR "not installed: ${f}")
    endif()
  endforeach()
endfunction()

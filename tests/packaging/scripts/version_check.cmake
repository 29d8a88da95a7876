# What --version says of the commit (packaging/write_version.cmake): the source tree's commit; a
# tree that is no checkout of its own (a tarball, here unpacked inside the build folder, which
# itself lies in a checkout) says it has no history rather than name the surrounding checkout's
# commit; a commit given by a packager is taken as given.
find_package(Git QUIET)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/unpacked")
function(built_from source commit out)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${source}" "-DOUT=${WORK}/version.h" -DVERSION=1.2.3
    "-DCOMMIT=${commit}" "-DGIT=${GIT_EXECUTABLE}" -P "${SCRIPT}" RESULT_VARIABLE rc)
  file(READ "${WORK}/version.h" header)
  if(rc OR NOT header MATCHES "#define KORVAN_VERSION \"1.2.3\"\n#define KORVAN_BUILT_FROM \"([^\"]*)\"")
    message(FATAL_ERROR "write_version.cmake wrote:\n${header}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
built_from("${WORK}/unpacked" "" text)
if(NOT text STREQUAL "built from a source tree without git history: the commit is unknown")
  message(FATAL_ERROR "a tree without history: ${text}")
endif()
built_from("${WORK}/unpacked" "v1.2.3-4-gabc" text)
if(NOT text STREQUAL "built from commit v1.2.3-4-gabc")
  message(FATAL_ERROR "a packager's commit: ${text}")
endif()
if(GIT_EXECUTABLE AND EXISTS "${SOURCE}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short=12 HEAD WORKING_DIRECTORY "${SOURCE}"
    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE)
  built_from("${SOURCE}" "" text)
  if(NOT text MATCHES "^built from commit ([^ ]+-g)?${head}(-dirty)?$")
    message(FATAL_ERROR "the checkout at ${head}: ${text}")
  endif()
endif()
file(REMOVE_RECURSE "${WORK}")

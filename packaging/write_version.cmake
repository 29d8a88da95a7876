# Writes korvan_version.h: KORVAN_VERSION and KORVAN_COMMIT (see version.cmake).
set(commit "${COMMIT}")
if(commit STREQUAL "" AND GIT)
  # Only the repository whose top is the source tree counts: a tarball unpacked inside some other
  # checkout must not name that checkout's commit.
  execute_process(COMMAND "${GIT}" rev-parse --show-toplevel WORKING_DIRECTORY "${SOURCE}"
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE}" source)
    if(top STREQUAL source)
      execute_process(COMMAND "${GIT}" describe --always --dirty --abbrev=12
        WORKING_DIRECTORY "${SOURCE}" OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE rc ERROR_QUIET)
      if(NOT rc EQUAL 0)
        set(commit "")
      endif()
    endif()
  endif()
endif()
if(commit STREQUAL "")
  set(built_from "built from a source tree without git history: the commit is unknown")
else()
  set(built_from "built from commit ${commit}")
endif()
set(text "// Written by packaging/write_version.cmake on every build.\n#pragma once\n#define KORVAN_VERSION \"${VERSION}\"\n#define KORVAN_BUILT_FROM \"${built_from}\"\n")
# Rewritten only on a change, so that an unchanged commit recompiles nothing.
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()

# The version and the commit a build comes from, for `--version`. The commit is asked of git on
# every build (not only when configuring), so that a build after a new commit or a checkout does
# not name the commit it was configured at; the header is rewritten only when the text changes,
# so an unchanged commit recompiles nothing. A source tree without git history (a release
# tarball) says so; a packager can name the commit with -DKORVAN_COMMIT=... instead.
set(KORVAN_COMMIT "" CACHE STRING "Commit named by --version (empty: asked of git when building)")
find_package(Git QUIET)
set(_version_header "${CMAKE_BINARY_DIR}/generated/korvan_version.h")
add_custom_target(korvan_version_header
  COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${CMAKE_SOURCE_DIR}" "-DOUT=${_version_header}"
          "-DVERSION=${PROJECT_VERSION}" "-DCOMMIT=${KORVAN_COMMIT}" "-DGIT=${GIT_EXECUTABLE}"
          -P "${CMAKE_CURRENT_LIST_DIR}/write_version.cmake"
  BYPRODUCTS "${_version_header}"
  COMMENT "" VERBATIM)
add_library(korvan_version INTERFACE)
target_include_directories(korvan_version INTERFACE "${CMAKE_BINARY_DIR}/generated")
add_dependencies(korvan_version korvan_version_header)

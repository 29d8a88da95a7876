# The Debian package: cpack -G DEB in the build folder (README, "Install"). The programs go under
# /usr, where they find their data through ../share/korvan as under any other prefix.
set(KORVAN_PACKAGE_CONTACT "korvan maintainers <maintainers@korvan.example>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvan)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KORVAN_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sample-based music tracker")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
korvan edits and plays music modules: songs of up to 16 channels of 8-bit
samples, made of a sequence of patterns whose tracks are shared, with every
classic effect. It runs in a window or in a terminal and is used with the
keyboard, the mouse or a MIDI keyboard. It reads MOD, S3M, STM, MTM, 669, OKT
and MED modules, keeps songs in its own KVS format or as S3M, and renders
them to WAVE or FLAC files from the command line.
.
The package also holds korvset, the setup program, lyzconv, which converts
Oktalyzer modules to MOD, and six converters between sample files (VOC, WAVE,
8-bit PC) and the tracker's instrument format.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends and Recommends are found when the package is made (deb_dependencies.cmake): what the
# programs link is needed, what korvan loads only on use is recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/deb_dependencies.cmake")
set(CPACK_KORVAN_LINKED)
foreach(_program korvan korvset lyzconv vocin vocout wavin wavout pcin pcout)
  list(APPEND CPACK_KORVAN_LINKED "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${_program}")
endforeach()
set(CPACK_KORVAN_MODULE "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/korvan-rtmidi.so")
set(CPACK_KORVAN_WORK "${CMAKE_BINARY_DIR}/deb-dependencies")
# The package's documents: its copyright and a changelog in Debian's form, compressed as the
# policy asks.
configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog.in" "${CMAKE_BINARY_DIR}/packaging/changelog" @ONLY)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
  COMMAND gzip -9nkf changelog DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog"
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/packaging" VERBATIM)
add_custom_target(korvan_package_docs ALL DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
install(FILES "${CMAKE_CURRENT_LIST_DIR}/copyright" "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
include(CPack)

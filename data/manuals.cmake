# The manual pages (docs/man): the version filled in and compressed as man expects them, into
# share/man/man1. The converters share one page; each of their names is a link to it.
find_program(KORVAN_GZIP gzip REQUIRED)
set(_man_pages korvan.1 korvset.1 lyzconv.1 vocin.1)
set(_man_links vocout.1 wavin.1 wavout.1 pcin.1 pcout.1)
set(_man_dir "${CMAKE_CURRENT_BINARY_DIR}/man")
set(_man_outputs)
foreach(_page IN LISTS _man_pages)
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${_page} ${_man_dir}/${_page} @ONLY)
  # -n: no name or time in the header, so that the same page compresses to the same bytes.
  add_custom_command(OUTPUT ${_man_dir}/${_page}.gz
    COMMAND ${KORVAN_GZIP} -9nkf ${_page}
    DEPENDS ${_man_dir}/${_page} WORKING_DIRECTORY ${_man_dir} VERBATIM)
  list(APPEND _man_outputs ${_man_dir}/${_page}.gz)
endforeach()
add_custom_target(korvan_manuals ALL DEPENDS ${_man_outputs})
install(FILES ${_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The links are made when configuring (they point at a page built later, so no rule names them).
foreach(_link IN LISTS _man_links)
  file(CREATE_LINK vocin.1.gz ${_man_dir}/${_link}.gz SYMBOLIC)
  install(FILES ${_man_dir}/${_link}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# bash completion: one file, found by bash-completion under each program's name.
set(_completion_dir ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES korvan.bash-completion DESTINATION ${_completion_dir} RENAME korvan)
set(_links "${CMAKE_CURRENT_BINARY_DIR}/completion")
file(MAKE_DIRECTORY ${_links})
foreach(_program korvset lyzconv vocin vocout wavin wavout pcin pcout)
  file(CREATE_LINK korvan ${_links}/${_program} SYMBOLIC)
  install(FILES ${_links}/${_program} DESTINATION ${_completion_dir})
endforeach()

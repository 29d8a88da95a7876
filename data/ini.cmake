# The default KORVAN.INI and INSTLIB.INI: beside the programs in the build tree and under
# share/korvan when installed.
foreach(_ini korvan instlib)
  string(TOUPPER "${_ini}.ini" _ini_name)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${_ini}.ini ${CMAKE_BINARY_DIR}/bin/${_ini_name} COPYONLY)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/${_ini}.ini
          DESTINATION ${CMAKE_INSTALL_DATADIR}/korvan RENAME ${_ini_name})
endforeach()

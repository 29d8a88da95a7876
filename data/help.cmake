# The help file korvan.hlp (help topics and the editors' value lists): beside the programs in
# the build tree and under share/korvan when installed.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/korvan.hlp ${CMAKE_BINARY_DIR}/bin/korvan.hlp COPYONLY)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/korvan.hlp DESTINATION ${CMAKE_INSTALL_DATADIR}/korvan)

korvan_test(setup_program_test SOURCES setup_program_test.cpp LIBS korvan_setup)
add_dependencies(setup_program_test korvan_drivers)
korvan_test(korvset_session_test SOURCES korvset_session_test.cpp LIBS korvan_platform)
add_dependencies(korvset_session_test korvset korvan korvan_drivers)
add_test(NAME korvset_install_layout COMMAND "${CMAKE_COMMAND}"
  -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/korvset_install_check
  -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/korvset_install_check.cmake)
add_test(NAME korvset_command_line COMMAND "${CMAKE_COMMAND}"
  -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/korvset_command_line
  -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/korvset_command_line_check.cmake)

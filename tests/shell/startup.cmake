korvan_test(startup_test SOURCES startup_test.cpp LIBS korvan_platform)
add_dependencies(startup_test korvan korvan_drivers)
add_test(NAME install_layout COMMAND "${CMAKE_COMMAND}"
  -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/install_check
  -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/install_check.cmake)
korvan_test(startup_apply_test SOURCES startup_apply_test.cpp LIBS korvan_shell)
add_dependencies(startup_apply_test korvan_drivers)
add_test(NAME run_script_builds_every_program COMMAND "${CMAKE_COMMAND}"
  -DBUILD=${CMAKE_BINARY_DIR} -DSOURCE=${CMAKE_SOURCE_DIR}
  -P ${CMAKE_CURRENT_SOURCE_DIR}/scripts/run_script_check.cmake)

# The driver files: written by a small generator into the programs' folder (where the programs
# find them) and installed with the other data files.
add_executable(korvan_mkdrv make_drivers.cpp)
target_include_directories(korvan_mkdrv PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(korvan_mkdrv PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
set(KORVAN_DRIVER_FILES
  speaker.drv spk16mon.drv spk8ster.drv spk8mono.drv wavefile.drv silent.drv nomidi.drv alsamidi.drv)
list(TRANSFORM KORVAN_DRIVER_FILES PREPEND "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/" OUTPUT_VARIABLE _drivers)
add_custom_command(OUTPUT ${_drivers}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
  COMMAND korvan_mkdrv "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
  DEPENDS korvan_mkdrv
  COMMENT "Writing the driver files")
add_custom_target(korvan_drivers ALL DEPENDS ${_drivers})
install(FILES ${_drivers} DESTINATION ${CMAKE_INSTALL_DATADIR}/korvan)

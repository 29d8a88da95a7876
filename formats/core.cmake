# The module files: the byte and chunk readers, the image every reader fills and the song takes,
# the table of formats that open and save go through, the readers of KVS, MOD, S3M, STM, MTM,
# 669, OKT and MED (MMD0 to MMD3), and the KVS and S3M writers.
list(APPEND KORVAN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/adpcm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chunk_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/f669.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kvs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/med.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mod.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mod_effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mtm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/okt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recognize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/results.cpp
  ${CMAKE_CURRENT_LIST_DIR}/s3m.cpp
  ${CMAKE_CURRENT_LIST_DIR}/s3m_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/s3m_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stm.cpp)
list(APPEND KORVAN_LIBS korvan_model)

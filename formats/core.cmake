# Chunk files, the KVS, MOD and S3M formats, the shared MOD effect conversion and the
# recognition of module files by their first bytes.
list(APPEND KORVAN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/adpcm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chunk_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kvs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mod.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mod_effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recognize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/s3m.cpp
  ${CMAKE_CURRENT_LIST_DIR}/s3m_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save.cpp)
list(APPEND KORVAN_LIBS korvan_model)

# Chunk files, the KVS, MOD and S3M formats, the shared MOD effect conversion and the
# recognition of module files by their first bytes.
list(APPEND KORVAN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/chunk_file.cpp)
list(APPEND KORVAN_LIBS korvan_engine)

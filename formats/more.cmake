# Readers of the STM, MTM, 669, OKT and MMD1 formats.
list(APPEND KORVAN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/module_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mtm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/f669.cpp
  ${CMAKE_CURRENT_LIST_DIR}/okt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/med.cpp)
list(APPEND KORVAN_LIBS korvan_model)

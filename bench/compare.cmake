# The fidelity comparison: `cmake --build --preset bench --target peer_compare` renders every
# corpus module with korvan and with openmpt123 and prints the loudness-envelope correlation and
# the song-length agreement per module (see peer_compare.py); `peer_compare_s3m` does the same
# for the S3M files korvan writes from the MOD, STM, 669 and MTM modules. It measures only.
if(TARGET korvan)
  add_custom_target(peer_compare
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/peer_compare.py $<TARGET_FILE:korvan> ${CMAKE_SOURCE_DIR}/../shared/corpus
    DEPENDS korvan
    USES_TERMINAL)
  add_custom_target(peer_compare_s3m
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/peer_compare.py $<TARGET_FILE:korvan> ${CMAKE_SOURCE_DIR}/../shared/corpus --convert
    DEPENDS korvan
    USES_TERMINAL)
endif()

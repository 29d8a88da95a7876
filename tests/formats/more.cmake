korvan_test(more_formats_test
  SOURCES stm_test.cpp f669_test.cpp mtm_test.cpp okt_test.cpp med_test.cpp
  LIBS korvan_formats)

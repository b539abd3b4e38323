# The Now pill: its placement, its window and its saved position.
list(APPEND HM_UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pill_placement_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pill_window_test.cpp)

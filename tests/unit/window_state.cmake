# Window-state persistence.
list(APPEND HM_UNIT_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_state_test.cpp)

# The stop reminders: their windows, texts and flags, the loop and a click on a notification.
list(APPEND HM_UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/stop_alerts_test.cpp)

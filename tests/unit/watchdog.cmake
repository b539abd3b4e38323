# The page watchdog: its passes, the reload spacing and the web-process failure.
list(APPEND HM_UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/page_watchdog_test.cpp)

# Small files the program keeps, and the preferences file.
list(APPEND HM_UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/json_file_test.cpp)
list(APPEND HM_UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/desktop_prefs_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_prefs_test.cpp)

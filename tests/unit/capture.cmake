# Quick capture: the selection grab, its JSON form and the capture window.
list(APPEND HM_UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/truncate_chars_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/selection_grab_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/io_contract_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pty_master_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/capture_window_test.cpp)

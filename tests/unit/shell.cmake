# The shell: setup hook, main window, command dispatcher and grants.
list(APPEND HM_UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/shell_setup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_commands_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_grants_test.cpp)
# The current task's done and undo, and the tray built from it and the preferences; the text
# rules of its title and stop time.
list(APPEND HM_UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/current_task_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presence_text_test.cpp)

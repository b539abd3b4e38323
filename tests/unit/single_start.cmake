# Single start: the hand-over through start-up and the running instance's answer, and the Linux
# channel (plain POSIX, compiled in directly). The yes/no question of the dialog facility.
list(APPEND HM_UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/single_start_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs_test.cpp)
if(HARROWMINT_PLATFORM STREQUAL "gtk")
  list(APPEND HM_UNIT_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/unix_socket_single_instance_test.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/gtk/unix_socket_single_instance.cpp)
endif()
# The offer to start at sign-in, made once per installation.
list(APPEND HM_UNIT_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/sign_in_offer_test.cpp)

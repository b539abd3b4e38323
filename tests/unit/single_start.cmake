# Single start: the hand-over through start-up and the running instance's answer, and the POSIX
# channel (from hm_platform_posix). The yes/no question of the dialog facility.
list(APPEND HM_UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/single_start_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs_test.cpp)
list(APPEND HM_UNIT_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/unix_socket_single_instance_test.cpp)
# The offer to start at sign-in, made once per installation.
list(APPEND HM_UNIT_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/sign_in_offer_test.cpp)

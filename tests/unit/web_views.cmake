# Portable pieces of the windows and web views: pixel rounding, the page bridge's native half,
# local asset addresses, the decision on navigations and new-window links with the opener's gate,
# the zoom keys' steps and the checks of window operations' arguments, and the native window's
# contract on the in-memory window; on Linux, the rendering chosen from the GL renderer's name.
list(APPEND HM_UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pixel_scaling_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_bridge_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_asset_url_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opener_gate_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_rules_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/native_window_contract_test.cpp)
if(HARROWMINT_PLATFORM STREQUAL "gtk")
  list(APPEND HM_UNIT_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/render_policy_test.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/gtk/render_policy.cpp)
endif()

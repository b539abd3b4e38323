# The plain parts of the Linux tray, global shortcut and start at sign-in: dbusmenu layout, icon
# pixels, X11 key names, lock-modifier grabs and the autostart entry. Compiled in directly; they
# include no GTK or X11 header.
if(HARROWMINT_PLATFORM STREQUAL "gtk")
  list(APPEND HM_UNIT_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/argb_pixmap_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbusmenu_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/x11_shortcut_keys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xdg_autostart_test.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/gtk/argb_pixmap.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/gtk/dbusmenu_model.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/gtk/x11_shortcut_keys.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/gtk/xdg_autostart.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/gtk/xdg_autostart_entry.cpp)
endif()

# The background update: release manifest, signatures, the task; the contracts of the facilities
# it and the shell rely on (HTTP client, global shortcuts, start at sign-in).
pkg_check_modules(HM_TEST_SODIUM REQUIRED IMPORTED_TARGET libsodium)
list(APPEND HM_UNIT_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/background_update_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/facility_contract_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_manifest_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_signature_test.cpp)
# Tests sign with keys of their own.
list(APPEND HM_UNIT_TEST_LIBRARIES PkgConfig::HM_TEST_SODIUM)

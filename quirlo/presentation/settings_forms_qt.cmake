# Complete settings files in the windowed program: the dialogs, the Record command's
# settings file and "temp.rcf" at start-up and shut-down.
if(BUILD_TESTING)
  project_add_test(Qgui_settings_wiring_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/qt_test_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/settings_wiring_test.cpp
    LIBS quirlo_presentation Qt6::Test)
endif()

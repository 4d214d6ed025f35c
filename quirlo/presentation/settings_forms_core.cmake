# "Save Settings As" and "Restore Saved Settings": their logic without widgets.
target_sources(quirlo_presentation_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/settings_dialogs.cpp
)

if(BUILD_TESTING)
  project_add_test(qgui_settings_dialogs_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/settings_dialogs_test.cpp
    LIBS quirlo_presentation_core)
  set_target_properties(qgui_settings_dialogs_test PROPERTIES AUTOMOC OFF)
endif()

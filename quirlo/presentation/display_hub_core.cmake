# The display hub and its timers dialog: their logic without widgets.
target_sources(quirlo_presentation_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/display_hub.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/display_rates.cpp
)

if(BUILD_TESTING)
  project_add_test(qgui_display_hub_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/display_hub_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/display_rates_test.cpp
    LIBS quirlo_presentation_core)
  set_target_properties(qgui_display_hub_test PROPERTIES AUTOMOC OFF)
endif()

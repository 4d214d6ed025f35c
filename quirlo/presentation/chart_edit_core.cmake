# The chart editor without widgets: its pages, the trace style being edited and the apply.
target_sources(quirlo_presentation_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/chart_edit_rules.cpp
)

if(BUILD_TESTING)
  project_add_test(qgui_chart_edit_rules_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/chart_edit_rules_test.cpp
    LIBS quirlo_presentation_core)
  set_target_properties(qgui_chart_edit_rules_test PROPERTIES AUTOMOC OFF)
endif()

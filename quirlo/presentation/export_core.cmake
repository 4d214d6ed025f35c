# Chart export and printing over pages without widgets: the text export, the exporter's save
# sequence, the print margins, the page split and the preview's rules.
target_sources(quirlo_presentation_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/chart_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/print_pages.cpp
)

if(BUILD_TESTING)
  project_add_test(qgui_export_rules_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/chart_export_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/print_pages_test.cpp
    LIBS quirlo_presentation_core)
  set_target_properties(qgui_export_rules_test PROPERTIES AUTOMOC OFF)
endif()

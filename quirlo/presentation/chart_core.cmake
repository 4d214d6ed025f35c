# Strip charts without widgets: the GRAPH_CFG record and the chart rules.
target_sources(quirlo_presentation_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/graph_cfg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/chart_rules.cpp
)

if(BUILD_TESTING)
  project_add_test(qgui_chart_rules_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/graph_cfg_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/chart_rules_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/chart_drag_test.cpp
    LIBS quirlo_presentation_core)
  set_target_properties(qgui_chart_rules_test PROPERTIES AUTOMOC OFF)
endif()

# Any bytes as a chart record: the chart applies, ticks and stores without fault.
project_add_fuzzer(qgui_graph_cfg_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/graph_cfg_fuzz.cpp
  LIBS quirlo_presentation_core)

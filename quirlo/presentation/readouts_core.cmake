# The digital readouts: value formatting, fonts, the dash line, the panel layout and the
# panel's mouse drag, without widgets.
target_sources(quirlo_presentation_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/readout_rules.cpp
)

if(BUILD_TESTING)
  project_add_test(qgui_readout_rules_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/readout_rules_test.cpp
    LIBS quirlo_presentation_core)
  set_target_properties(qgui_readout_rules_test PROPERTIES AUTOMOC OFF)
endif()

# Graphing and replaying a saved file: the commands' logic without widgets.
target_sources(quirlo_presentation_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/saved_file_logic.cpp
)

if(BUILD_TESTING)
  project_add_test(qgui_saved_file_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/saved_file_logic_test.cpp
    LIBS quirlo_presentation_core)
  set_target_properties(qgui_saved_file_test PROPERTIES AUTOMOC OFF)
endif()

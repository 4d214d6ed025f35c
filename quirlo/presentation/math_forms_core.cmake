# The math expression editor: its logic without widgets.
target_sources(quirlo_presentation_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src/math_editor.cpp)

if(BUILD_TESTING)
  project_add_test(qgui_math_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/math_editor_test.cpp
    LIBS quirlo_presentation_core)
  set_target_properties(qgui_math_test PROPERTIES AUTOMOC OFF)
endif()

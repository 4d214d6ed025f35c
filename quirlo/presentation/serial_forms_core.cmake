# The serial dialogs and the setup diagram: their logic without widgets.
target_sources(quirlo_presentation_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/serial_forms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/setup_diagram.cpp
)

if(BUILD_TESTING)
  project_add_test(qgui_serial_forms_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/serial_forms_test.cpp
    LIBS quirlo_presentation_core)
  set_target_properties(qgui_serial_forms_test PROPERTIES AUTOMOC OFF)
endif()

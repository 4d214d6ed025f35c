# The serial dialogs and the setup diagram: their widgets, and an offscreen test of the
# whole program in which every shape and link of the diagram opens its dialog.
target_sources(quirlo_presentation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/serial_forms.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/serial_forms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/setup_form.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/setup_form.cpp
)

if(BUILD_TESTING)
  project_add_test(Qgui_setup_form_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/qt_test_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/setup_form_test.cpp
    LIBS quirlo_presentation Qt6::Test)
endif()

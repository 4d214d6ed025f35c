# The display hub's timers and the timers dialog: their widgets and an offscreen test.
target_sources(quirlo_presentation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/display_buffer_form.h
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/display_form.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/display_buffer_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/display_form.cpp
)

if(BUILD_TESTING)
  project_add_test(Qgui_display_forms_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/qt_test_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/display_forms_test.cpp
    LIBS quirlo_presentation Qt6::Test)
endif()

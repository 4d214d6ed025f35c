# The chart editor dialog on the strip chart, and its offscreen test on the main window.
target_sources(quirlo_presentation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/chart_edit.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/chart_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/chart_frame_edit.cpp
)

if(BUILD_TESTING)
  project_add_test(Qgui_chart_edit_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/qt_test_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/chart_edit_test.cpp
    LIBS quirlo_presentation Qt6::Test)
endif()

# Strip charts: the chart widget on QCustomPlot (its Qt 6 build) and an offscreen test.
find_package(QCustomPlotQt6 REQUIRED)
target_sources(quirlo_presentation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/chart_frame.h
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/chart_style.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/chart_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/chart_style.cpp
)
target_link_libraries(quirlo_presentation PUBLIC QCustomPlotQt6::QCustomPlotQt6)

if(BUILD_TESTING)
  project_add_test(Qgui_chart_frame_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/qt_test_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/chart_frame_test.cpp
    LIBS quirlo_presentation Qt6::Test)
endif()

# The exporter and the print preview (Qt PrintSupport), and the chart's page side; HTML
# export draws the chart as SVG (Qt SVG).
find_package(Qt6 REQUIRED COMPONENTS Svg PrintSupport)
target_sources(quirlo_presentation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/qt/chart_frame_pages.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/chart_frame_pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/exporter.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/exporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/print_preview.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/print_preview.cpp
)
target_link_libraries(quirlo_presentation PUBLIC Qt6::Svg Qt6::PrintSupport)

if(BUILD_TESTING)
  project_add_test(Qgui_export_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/qt_test_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/exporter_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/print_preview_test.cpp
    LIBS quirlo_presentation Qt6::Test)
endif()

# The whole program: Print and Export on the main chart.
if(BUILD_TESTING)
  project_add_test(Qgui_live_print_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/live_print_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/live_program.cpp
    LIBS quirlo_presentation quirlo_boxemu_core Qt6::Test)
endif()

project_add_benchmark(qgui_chart_export_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/chart_export_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bench/qt_bench_main.cpp
  LIBS quirlo_presentation)

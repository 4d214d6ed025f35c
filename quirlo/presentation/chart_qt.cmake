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

# The whole program on the box emulator: trace 1 grows across the main chart. Registered
# on the offscreen platform and, where xvfb-run is installed, on an X server (xcb).
if(BUILD_TESTING)
  project_add_test(Qgui_live_chart_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/live_chart_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/live_program.cpp
    LIBS quirlo_presentation quirlo_boxemu_core Qt6::Test)
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    add_test(NAME Qgui_live_chart_xcb
      COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:Qgui_live_chart_test>)
    set_tests_properties(Qgui_live_chart_xcb PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 120)
  endif()
endif()

# A simulated day of ticks on the real chart (not timed).
if(BUILD_TESTING)
  project_add_test(Qgui_chart_soak_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/qt_test_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/chart_soak_test.cpp
    LIBS quirlo_presentation Qt6::Test)
endif()

project_add_benchmark(qgui_chart_tick_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/chart_tick_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bench/qt_bench_main.cpp
  LIBS quirlo_presentation)

# The digital readouts: the panel of 24 readouts and one readout, an offscreen test that
# drives them, and a benchmark of one digital tick.
target_sources(quirlo_presentation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/digital_frame.h
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/digital_set.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/digital_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/digital_set.cpp
)

if(BUILD_TESTING)
  project_add_test(Qgui_digital_frame_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/qt_test_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/digital_frame_test.cpp
    LIBS quirlo_presentation Qt6::Test)
endif()

project_add_benchmark(qgui_digital_tick_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/digital_tick_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bench/qt_bench_main.cpp
  LIBS quirlo_presentation)

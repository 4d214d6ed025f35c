# Graphing a saved file: the progress dialog over the reading thread.
target_sources(quirlo_presentation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/progress_runner.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/progress_runner.cpp
)

if(BUILD_TESTING)
  project_add_test(Qgui_replay_wiring_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/qt_test_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/replay_wiring_test.cpp
    LIBS quirlo_presentation Qt6::Test)
endif()

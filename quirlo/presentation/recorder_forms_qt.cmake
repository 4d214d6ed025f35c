# The recorder's interval and delimiter dialogs: thin widgets over their logic.
target_sources(quirlo_presentation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/recorder_forms.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/recorder_forms.cpp
)

if(BUILD_TESTING)
  project_add_test(Qgui_recorder_wiring_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/qt_test_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/recorder_wiring_test.cpp
    LIBS quirlo_presentation Qt6::Test)
endif()

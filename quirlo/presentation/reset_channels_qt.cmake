# The Reset Channels dialog, the program's assembly and the end-to-end test that runs the
# whole windowed program against the box emulator.
target_sources(quirlo_presentation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/channel_form.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/channel_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/quirlo_app.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/quirlo_app.cpp
)

if(BUILD_TESTING)
  project_add_test(Qgui_channel_form_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/qt_test_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/channel_form_test.cpp
    LIBS quirlo_presentation Qt6::Test)
  project_add_test(Qgui_live_readouts_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/qt_test_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/live_readouts_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/live_program.cpp
    LIBS quirlo_presentation quirlo_boxemu_core Qt6::Test)
endif()

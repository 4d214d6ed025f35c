# The data-channel assignment dialog: its widgets and an offscreen test that drives them.
target_sources(quirlo_presentation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/channel_setup_form.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/channel_setup_form.cpp
)

if(BUILD_TESTING)
  project_add_test(Qgui_channel_setup_form_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/qt_test_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/channel_setup_form_test.cpp
    LIBS quirlo_presentation Qt6::Test)
endif()

# The data-channel assignment dialog: its logic without widgets.
target_sources(quirlo_presentation_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/channel_setup.cpp
)

if(BUILD_TESTING)
  project_add_test(qgui_channel_setup_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/channel_setup_test.cpp
    LIBS quirlo_presentation_core)
  set_target_properties(qgui_channel_setup_test PROPERTIES AUTOMOC OFF)
endif()

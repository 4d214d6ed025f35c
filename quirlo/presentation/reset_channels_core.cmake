# The Reset Channels dialog and the channel services of the readouts: their logic without
# widgets.
target_sources(quirlo_presentation_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/reset_channels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/channel_services.cpp
)

# The test drives the Reset Value dialog's logic, which is built with the windows.
if(BUILD_TESTING AND BUILD_GUI)
  project_add_test(qgui_reset_channels_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/reset_channels_test.cpp
    LIBS quirlo_presentation_core)
  set_target_properties(qgui_reset_channels_test PROPERTIES AUTOMOC OFF)
endif()

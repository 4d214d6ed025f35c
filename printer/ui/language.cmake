# Language resource modules: which string and dialog modules KELD_UI loads for the user's
# language, and the lookups of strings, dialog templates and help files in them.
target_sources(keld_ui_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/language.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/language_settings.cpp)
# Linked into the module KELD_UI, whose symbols stay its own (as the data layer's do).
set_target_properties(keld_ui_core PROPERTIES POSITION_INDEPENDENT_CODE ON)

# Tests: the language calls over small fixture modules (tests/fixtures/*.rc) and the shipped
# language modules of the staged driver folder.
if(BUILD_TESTING)
  set(keld_ui_testmods ${CMAKE_CURRENT_BINARY_DIR}/testmods)
  set(keld_ui_fixtures)
  foreach(fixture single_loc:KELDSLOC multi_tagged:MULTITAG multi_offsets:MULTIOFS)
    string(REPLACE ":" ";" parts ${fixture})
    list(GET parts 0 script)
    list(GET parts 1 name)
    win32_add_module(keld_ui_fixture_${script} RESOURCES tests/fixtures/${script}.rc OUTPUT_NAME ${name}
                     OUTPUT_DIRECTORY ${keld_ui_testmods})
    list(APPEND keld_ui_fixtures keld_ui_fixture_${script})
  endforeach()
  # KELD_UI's own strings, compiled on their own for the test of the shipped texts.
  win32_add_module(keld_ui_fixture_own_strings RESOURCES ${KELD_UI_RESOURCES} OUTPUT_NAME KELDUIRES
                   OUTPUT_DIRECTORY ${keld_ui_testmods})
  list(APPEND keld_ui_fixtures keld_ui_fixture_own_strings)

  foreach(test language language_modules)
    project_add_test(keld_ui_${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/${test}_test.cpp
                     ${PROJECT_SOURCE_DIR}/platform/win32/tests/support/machine_root.cpp
                     LIBS keld_ui_core keld_data_set LABELS printer)
    target_include_directories(keld_ui_${test} PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32/tests
                               ${PROJECT_SOURCE_DIR}/printer/resources)
    target_compile_definitions(keld_ui_${test} PRIVATE KELD_UI_TESTMODS="${keld_ui_testmods}")
    add_dependencies(keld_ui_${test} ${keld_ui_fixtures} keld_data)
  endforeach()
endif()

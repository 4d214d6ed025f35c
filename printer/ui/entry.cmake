# The print system's entry points of KELD_UI: capabilities, document and device properties,
# record conversion, job attributes, document events and printer set-up. keld_ui_core holds
# the logic; the module KELD_UI (staged into the driver folder) exports only the entry points.
target_sources(keld_ui_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/capabilities.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/document_events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/job_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/module_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/os_version.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/printer_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/properties.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/stores.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/string_module.cpp)
# Document events send their escapes through the device context (ExtEscape).
target_link_libraries(keld_ui_core PUBLIC win32gdi)
set_target_properties(keld_ui_core PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                      VISIBILITY_INLINES_HIDDEN ON)

if(BUILD_TESTING)
  set(keld_ui_win32_tests ${PROJECT_SOURCE_DIR}/platform/win32/tests)
  foreach(name capabilities properties stores)
    project_add_test(keld_ui_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/${name}_test.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/tests/support/printer_fixture.cpp
                     ${keld_ui_win32_tests}/support/machine_root.cpp
                     LIBS keld_ui_core keld_data_set win32gdi LABELS printer)
    target_include_directories(keld_ui_${name} PRIVATE ${keld_ui_win32_tests} ${CMAKE_CURRENT_LIST_DIR}/tests
                               ${PROJECT_SOURCE_DIR}/printer/common/tests)
    add_dependencies(keld_ui_${name} keld_data)
  endforeach()
endif()

# The module, staged into the driver folder beside KELD_UM and the data set. Its own resources
# (KELD_UI.rc: strings and English paper names) come with the language modules.
set(keld_ui_resources)
if(KELD_UI_RESOURCES)
  get_filename_component(keld_ui_resource_dir ${KELD_UI_RESOURCES} DIRECTORY)
  set(keld_ui_resources RESOURCES ${KELD_UI_RESOURCES} RESOURCE_DIRS ${keld_ui_resource_dir})
endif()
win32_add_module(keld_ui SOURCES ${CMAKE_CURRENT_LIST_DIR}/src/keld_ui.cpp ${keld_ui_resources}
                 LIBS keld_ui_core OUTPUT_NAME KELD_UI OUTPUT_DIRECTORY ${KELD_DRIVER_STAGE})
set_target_properties(keld_ui PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                      LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/src/keld_ui.map)
target_link_options(keld_ui PRIVATE -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/src/keld_ui.map)
add_dependencies(keld_data keld_ui)

# The module exports exactly its entry points (and its resource directory).
if(BUILD_TESTING)
  add_test(NAME keld_ui_exports
           COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:keld_ui> -P ${CMAKE_CURRENT_LIST_DIR}/tests/check_exports.cmake)
  set_tests_properties(keld_ui_exports PROPERTIES LABELS printer)
endif()

# Document events through the engine, with the engine's recording driver as renderer and the
# module itself as the printers' configuration module.
if(BUILD_TESTING AND TARGET w32_recdrv)
  project_add_test(keld_ui_document_events SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/document_events_test.cpp
                   ${PROJECT_SOURCE_DIR}/platform/win32/tests/support/machine_root.cpp
                   LIBS keld_datalayer keld_data_set win32gdi LABELS printer)
  target_include_directories(keld_ui_document_events PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32/tests
                             ${PROJECT_SOURCE_DIR}/printer/common/tests)
  add_dependencies(keld_ui_document_events keld_data keld_ui w32_recdrv)
  target_compile_definitions(keld_ui_document_events PRIVATE KELD_RECDRV_FILE="$<TARGET_FILE:w32_recdrv>")
endif()

# keld-admin and its host library live with the other front ends; they need this module.
include(${PROJECT_SOURCE_DIR}/printer/tools/keld_admin.cmake)
if(BUILD_TESTING)
  project_add_test(keld_ui_host SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/host_test.cpp
                   ${PROJECT_SOURCE_DIR}/platform/win32/tests/support/machine_root.cpp LIBS keld_host LABELS printer)
  target_include_directories(keld_ui_host PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32/tests)
endif()

if(BUILD_BENCHMARKS)
  project_add_benchmark(keld_ui_capabilities_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/capabilities_bench.cpp
                        ${PROJECT_SOURCE_DIR}/platform/win32/tests/support/machine_root.cpp
                        LIBS keld_ui_core keld_data_set GTest::gtest)
  target_include_directories(keld_ui_capabilities_bench PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32/tests)
  add_dependencies(keld_ui_capabilities_bench keld_data)
endif()
if(BUILD_TESTING)
  project_add_test(keld_ui_keld_admin SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/keld_admin_test.cpp
                   ${PROJECT_SOURCE_DIR}/platform/win32/tests/support/machine_root.cpp LIBS win32 LABELS printer)
  target_include_directories(keld_ui_keld_admin PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32/tests)
  target_compile_definitions(keld_ui_keld_admin PRIVATE KELD_ADMIN="$<TARGET_FILE:keld-admin>")
  add_dependencies(keld_ui_keld_admin keld-admin keld_data)
endif()

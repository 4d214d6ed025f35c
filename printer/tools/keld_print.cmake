# keld-print, the command-line front end that prints a test page or an image through the
# engine and KELD_UM (build/bin/keld-print), and its page-preview driver KELDPREVIEW, built
# beside it so that keld-print can install it into a machine root.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KELD_PRINT_DEPS REQUIRED IMPORTED_TARGET cairo libjpeg)

add_executable(keld-print ${CMAKE_CURRENT_LIST_DIR}/keld_print.cpp ${CMAKE_CURRENT_LIST_DIR}/keld_print_setup.cpp
               ${CMAKE_CURRENT_LIST_DIR}/keld_print_page.cpp ${CMAKE_CURRENT_LIST_DIR}/keld_print_image.cpp)
target_link_libraries(keld-print PRIVATE keld_datalayer keld_data_set win32gdi PkgConfig::KELD_PRINT_DEPS)
set_target_properties(keld-print PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_dependencies(keld-print keld_data keld_print_preview)

win32_add_module(keld_print_preview SOURCES ${CMAKE_CURRENT_LIST_DIR}/keld_print_preview.cpp
                 LIBS win32gdi PkgConfig::KELD_PRINT_DEPS OUTPUT_NAME KELDPREVIEW
                 OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set_target_properties(keld_print_preview PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

if(BUILD_TESTING)
  project_add_test(keld_print_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/keld_print_test.cpp
                   ${PROJECT_SOURCE_DIR}/platform/win32/tests/support/machine_root.cpp LIBS win32 LABELS printer)
  target_include_directories(keld_print_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32/tests)
  target_compile_definitions(keld_print_test PRIVATE KELD_PRINT="$<TARGET_FILE:keld-print>")
  add_dependencies(keld_print_test keld-print)

  project_add_test(keld_print_path_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/keld_print_path_test.cpp
                   ${PROJECT_SOURCE_DIR}/platform/win32/tests/support/machine_root.cpp
                   LIBS win32 keld_pcl_decode PkgConfig::KELD_PRINT_DEPS LABELS printer)
  target_include_directories(keld_print_path_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32/tests)
  target_compile_definitions(keld_print_path_test PRIVATE KELD_PRINT="$<TARGET_FILE:keld-print>")
  add_dependencies(keld_print_path_test keld-print)
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(KELD_PCLDUMP_DEPS REQUIRED IMPORTED_TARGET cairo)

add_executable(keld-pcldump ${CMAKE_CURRENT_LIST_DIR}/keld_pcldump.cpp)
target_link_libraries(keld-pcldump PRIVATE keld_pcl_decode PkgConfig::KELD_PCLDUMP_DEPS)
set_target_properties(keld-pcldump PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

if(BUILD_TESTING)
  project_add_test(keld_pcldump_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/keld_pcldump_test.cpp
                   ${PROJECT_SOURCE_DIR}/platform/win32/tests/support/machine_root.cpp
                   LIBS win32 PkgConfig::KELD_PCLDUMP_DEPS LABELS printer)
  target_include_directories(keld_pcldump_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32/tests)
  target_compile_definitions(keld_pcldump_test PRIVATE KELD_PCLDUMP="$<TARGET_FILE:keld-pcldump>")
  add_dependencies(keld_pcldump_test keld-pcldump)
endif()

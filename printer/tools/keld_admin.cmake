# keld-admin (build/bin/keld-admin), the print-system host of the KELD driver, on the library
# keld_host that tests reuse. It loads KELD_UI from the driver folder of a machine root, so the
# module and the data set are built with it.
add_library(keld_host STATIC ${CMAKE_CURRENT_LIST_DIR}/keld_host.cpp)
target_include_directories(keld_host PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(keld_host PUBLIC keld_datalayer keld_data_set win32)
add_dependencies(keld_host keld_data keld_ui)

add_executable(keld-admin ${CMAKE_CURRENT_LIST_DIR}/keld_admin.cpp)
target_link_libraries(keld-admin PRIVATE keld_host)
set_target_properties(keld-admin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

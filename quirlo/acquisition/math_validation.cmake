# The math editor's checks of a typed expression (no widgets, no expression table).
target_sources(quirlo_acquisition PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src/math_validation.cpp)

if(BUILD_TESTING)
  project_add_test(qcore_math_validation_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/math_validation_test.cpp
    LIBS quirlo_acquisition)
endif()

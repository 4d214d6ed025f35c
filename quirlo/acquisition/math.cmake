# Math expressions: the expression table, its compiled form and the plain walk it is
# checked against.
set(QUIRLO_MATH_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/src/math_expressions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math_program.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/math_reference.cpp
)
target_sources(quirlo_acquisition PRIVATE ${QUIRLO_MATH_SOURCES})
# The compiled form must round exactly as the walk does: no fused multiply-add, whatever
# the target machine offers.
set_source_files_properties(${QUIRLO_MATH_SOURCES} PROPERTIES COMPILE_OPTIONS -ffp-contract=off)

if(BUILD_TESTING)
  project_add_test(qcore_math_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/math_expressions_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/math_equivalence_test.cpp
    LIBS quirlo_acquisition)
endif()

project_add_benchmark(qcore_math_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/math_bench.cpp
  LIBS quirlo_acquisition)
if(TARGET qcore_math_bench)
  # operator new/delete are replaced by malloc/free to count allocations; g++ flags that
  # pairing although the replacement makes it correct.
  target_compile_options(qcore_math_bench PRIVATE -Wno-mismatched-new-delete)
  # The same 24 expressions through muparser, side by side, when it is installed.
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(MUPARSER QUIET IMPORTED_TARGET muparser)
  endif()
  if(MUPARSER_FOUND)
    target_link_libraries(qcore_math_bench PRIVATE PkgConfig::MUPARSER)
    target_compile_definitions(qcore_math_bench PRIVATE QUIRLO_BENCH_MUPARSER=1)
  endif()
endif()

project_add_fuzzer(qcore_math_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/math_fuzz.cpp
  LIBS quirlo_acquisition)

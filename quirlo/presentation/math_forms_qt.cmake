# The math expression editor and its examples page: their widgets and an offscreen test that
# drives them.
target_sources(quirlo_presentation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/math_forms.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/math_forms.cpp
)

if(BUILD_TESTING)
  project_add_test(Qgui_math_forms_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/qt_test_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/math_forms_test.cpp
    LIBS quirlo_presentation Qt6::Test)
endif()

# The recorder's interval and delimiter dialogs: thin widgets over their logic.
target_sources(quirlo_presentation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/recorder_forms.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/recorder_forms.cpp
)

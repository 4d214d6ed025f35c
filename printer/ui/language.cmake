# Language resource modules: which string and dialog modules KELD_UI loads for the user's
# language, and the lookups of strings, dialog templates and help files in them.
target_sources(keld_ui_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/src/language.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/language_settings.cpp)
# Linked into the module KELD_UI, whose symbols stay its own (as the data layer's do).
set_target_properties(keld_ui_core PROPERTIES POSITION_INDEPENDENT_CODE ON)

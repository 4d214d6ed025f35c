# Graphing a saved file: the progress dialog over the reading thread.
target_sources(quirlo_presentation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/include/quirlo/presentation/qt/progress_runner.h
  ${CMAKE_CURRENT_LIST_DIR}/qt/progress_runner.cpp
)

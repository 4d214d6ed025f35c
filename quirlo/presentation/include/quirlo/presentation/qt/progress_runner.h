// Runs long work (reading a saved file) on a worker thread while a progress dialog with
// Cancel keeps the window responsive. Returns once the work is over.
#pragma once

#include <string>

#include "quirlo/presentation/saved_file_logic.h"

class QWidget;

namespace quirlo::presentation {

void RunWithProgress(QWidget* parent, const std::string& title, const TProgressWork& work);

}  // namespace quirlo::presentation

// The top of a dialog: a heading in bold over its controls and, in some dialogs, a line
// under it that says what the dialog is for.
#pragma once

class QBoxLayout;
class QLabel;
class QWidget;

namespace quirlo::presentation {

// Adds the heading `text`, named `name`, to `into`.
QLabel* AddDialogHeading(QWidget* owner, QBoxLayout* into, const char* name, const char* text);
// Adds the explanatory line `text`, named `name`, to `into`; it wraps to the dialog's width.
QLabel* AddDialogHeadingLine(QWidget* owner, QBoxLayout* into, const char* name,
                             const char* text);

}  // namespace quirlo::presentation

// TMathExpressionForm ("Math Setup") and TMathExamplesForm: the math editor's windows.
//
// The rules are TMathEditorLogic's; the editor window shows its heading, the channel names
// beside "ch1" … "ch24", the list of the language's elements and a field that takes at most
// 79 characters and turns whatever is typed into lower case. "OK" hands the field's text to
// the logic and closes only when it was stored. The help button opens the examples page,
// whose example texts can be selected and copied but not edited.
//
// Both windows are shown without blocking, as the channel set-up dialog they are opened
// from stays usable.
#pragma once

#include <QDialog>

#include "quirlo/presentation/math_editor.h"

class QLabel;
class QLineEdit;

namespace quirlo::presentation {

class TMathExamplesForm : public QDialog {
  Q_OBJECT
 public:
  explicit TMathExamplesForm(QWidget* parent = nullptr);
};

class TMathExpressionForm : public QDialog {
  Q_OBJECT
 public:
  explicit TMathExpressionForm(TMathEditorLogic& logic, QWidget* parent = nullptr);

  // "Math Setup" of the channel set-up dialog: edit 0-based channel `channel`.
  void EditExpression(int channel);
  bool EditorOpen() const { return logic_.Visible(); }
  // Closes the editor without storing when it is editing 0-based channel `channel` (the
  // channel was given a source other than math); an editor open for another channel stays.
  void CloseFor(int channel);
  TMathExamplesForm* ExamplesForm() { return examples_; }

  void OkClick();
  void HelpClick();
  // Cancel, Escape and the close box.
  void reject() override;

 private:
  void ShowLogic();

  TMathEditorLogic& logic_;
  QLabel* heading_;
  QLineEdit* expression_;
  QLabel* names_[acquisition::kChannelCount];
  TMathExamplesForm* examples_;
};

}  // namespace quirlo::presentation

/*
 * Builds two non-modal dialogs, a read-only table of expression examples and an editor for one
 * channel's math expression. The editor holds a TMathEditorLogic by reference, so that object must
 * outlive the form. The logic decides what is shown: EditExpression asks it first and then copies
 * its heading, channel names and field text into the widgets through ShowLogic. OK hands the typed
 * text back to the logic. Cancel, Esc and CloseFor all go through the overridden reject, which
 * tells the logic before the dialog closes. Help raises one examples dialog, which the editor owns
 * and reuses.
 */
#include "quirlo/presentation/qt/math_forms.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include "quirlo/acquisition/math_expressions.h"
#include "quirlo/presentation/qt/dialog_heading.h"

namespace quirlo::presentation {

namespace {

// Lower-cases the field's text as it is typed or pasted; nothing is ever refused here (the
// checks run on "OK").
class TLowerCaseValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    // The field shows whatever this assignment leaves in the referenced string; the cursor
    // position is not touched, and setMaxLength still caps the length.
    input = input.toLower();
    return Acceptable;
  }
};

// The label is owned by parent and placed in one grid cell; the pointer is returned for callers
// that want it.
QLabel* AddLabel(QGridLayout* grid, const char* text, int row, int column, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  grid->addWidget(label, row, column);
  return label;
}

// A group of symbol / meaning rows.
template <std::size_t N>
QGroupBox* ElementGroup(const char* caption, const TMathElementRow (&rows)[N], QWidget* parent) {
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  auto* grid = new QGridLayout(box);
  // N is deduced from the table's size, so each entry becomes one grid row, with the symbol in
  // column 0 and the meaning in column 1; a three-entry table fills rows 0 to 2.
  for (std::size_t i = 0; i < N; ++i) {
    const int row = static_cast<int>(i);
    AddLabel(grid, rows[i].Symbol, row, 0, box);
    AddLabel(grid, rows[i].Meaning, row, 1, box);
  }
  return box;
}

}  // namespace

// Adds one row per kMathExamples entry, a label and a read-only line edit, so the example text can
// be selected and copied but not changed; object names count from 1 (Label1, Example1).
TMathExamplesForm::TMathExamplesForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(kMathExamplesTitle);
  setModal(false);
  auto* top = new QVBoxLayout(this);
  AddDialogHeading(this, top, "Heading", kMathExamplesHeading);
  auto* grid = new QGridLayout;
  int row = 0;
  for (const TMathExample& e : kMathExamples) {
    auto* label = new QLabel(e.Label, this);
    label->setObjectName(QString("Label%1").arg(row + 1));
    auto* example = new QLineEdit(e.Example, this);
    example->setObjectName(QString("Example%1").arg(row + 1));
    example->setReadOnly(true);
    grid->addWidget(label, row, 0);
    grid->addWidget(example, row, 1);
    ++row;
  }
  top->addLayout(grid);
}

// Only builds widgets: the heading, channel names and expression stay empty until ShowLogic fills
// them from logic_.
TMathExpressionForm::TMathExpressionForm(TMathEditorLogic& logic, QWidget* parent)
    : QDialog(parent), logic_(logic) {
  setWindowTitle(kMathSetupTitle);
  setModal(false);
  auto* top = new QVBoxLayout(this);
  heading_ = new QLabel(this);
  heading_->setObjectName("Heading");
  top->addWidget(heading_);
  expression_ = new QLineEdit(this);
  expression_->setObjectName("Expression");
  // Typing stops at the acquisition layer's text limit, so the logic is never handed a longer
  // expression from this field.
  expression_->setMaxLength(static_cast<int>(acquisition::kMathTextLimit));
  expression_->setValidator(new TLowerCaseValidator(expression_));
  top->addWidget(expression_);

  auto* middle = new QHBoxLayout;
  auto* symbols = new QGroupBox(kChannelSymbolsCaption, this);
  auto* symbolGrid = new QGridLayout(symbols);
  // The channels fill two column pairs (symbol, name) of kRows rows each; with eight channels,
  // kRows is 4 and channel index 5 lands in row 1 with its symbol in column 2 and its name in
  // column 3.
  constexpr int kRows = acquisition::kChannelCount / 2;
  for (int i = 0; i < acquisition::kChannelCount; ++i) {
    const int row = i % kRows;
    const int column = (i / kRows) * 2;
    symbolGrid->addWidget(new QLabel(QString::fromStdString(ChannelSymbol(i)), symbols), row,
                          column);
    // Kept so that ShowLogic can refresh the names later; they start blank.
    names_[i] = new QLabel(symbols);
    names_[i]->setObjectName(QString("Name%1").arg(i + 1));
    symbolGrid->addWidget(names_[i], row, column + 1);
  }
  middle->addWidget(symbols);

  auto* elements = new QVBoxLayout;
  auto* numbers = new QGroupBox(kRealNumbersCaption, this);
  auto* numberRow = new QHBoxLayout(numbers);
  for (const char* text : {kRealNumbersFrom, kRealNumbersTo, kRealNumbersUpTo})
    numberRow->addWidget(new QLabel(text, numbers));
  elements->addWidget(numbers);
  elements->addWidget(ElementGroup(kOperatorsCaption, kMathOperators, this));
  elements->addWidget(ElementGroup(kFunctionsCaption, kMathFunctions, this));
  elements->addStretch();
  middle->addLayout(elements);
  top->addLayout(middle);

  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OkBtn");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("CancelBtn");
  auto* help = new QPushButton("Help", this);
  help->setObjectName("HelpBtn");
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  top->addLayout(buttons);

  // Created once with this form as parent, so it is deleted with the editor and each Help click
  // shows the same window.
  examples_ = new TMathExamplesForm(this);

  connect(ok, &QPushButton::clicked, this, &TMathExpressionForm::OkClick);
  // Wired to the overridden reject, so Cancel reaches logic_.Cancel(); QDialog also routes Esc to
  // reject.
  connect(cancel, &QPushButton::clicked, this, &TMathExpressionForm::reject);
  connect(help, &QPushButton::clicked, this, &TMathExpressionForm::HelpClick);
}

// Copies the logic's current heading, all kChannelCount channel names and the field text into the
// widgets, replacing anything typed before.
void TMathExpressionForm::ShowLogic() {
  heading_->setText(QString::fromStdString(logic_.Heading()));
  for (int i = 0; i < acquisition::kChannelCount; ++i)
    names_[i]->setText(QString::fromStdString(logic_.ChannelNames()[i]));
  expression_->setText(QString::fromStdString(logic_.FieldText()));
}

// The logic is asked first; if it reports itself not visible, the form is left exactly as it was.
// Otherwise the widgets are refreshed before the window is shown, brought to the front and given
// keyboard focus in the expression field.
void TMathExpressionForm::EditExpression(int channel) {
  logic_.EditExpression(channel);
  if (!logic_.Visible()) return;
  ShowLogic();
  show();
  raise();
  activateWindow();
  expression_->setFocus();
}

// Closes the editor only when it is editing this channel, and does so through reject, so the logic
// gets Cancel.
void TMathExpressionForm::CloseFor(int channel) {
  if (logic_.Editing(channel)) reject();
}

// If the logic refuses the text, the dialog stays open with the text as typed. If it accepts, the
// field is reloaded with the logic's own text, which may differ from what was typed, and accept()
// closes without calling Cancel.
void TMathExpressionForm::OkClick() {
  if (!logic_.Ok(expression_->text().toStdString())) return;
  expression_->setText(QString::fromStdString(logic_.FieldText()));
  accept();
}

void TMathExpressionForm::HelpClick() {
  examples_->show();
  examples_->raise();
  examples_->activateWindow();
}

// Cancel runs before the dialog closes, so every route into reject informs the logic.
void TMathExpressionForm::reject() {
  logic_.Cancel();
  QDialog::reject();
}

}  // namespace quirlo::presentation

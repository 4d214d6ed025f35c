/*
 * Single-line numeric field that keeps its number, limits and decimals in value_ and always
 * displays value_'s own formatting. Each setter updates value_ and redraws. Typed text is
 * committed only when editing finishes. valueChanged is emitted only when the value held by value_
 * differs before and after the change.
 */
#include "quirlo/presentation/qt/numedit.h"

#include <QPalette>

#include "quirlo/acquisition/number_text.h"

namespace quirlo::presentation {

namespace {
// The separator the readouts show: fields and readouts must agree.
char DecimalSeparator() { return acquisition::ScreenDecimalSeparator(); }
}  // namespace

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Text, Qt::black);
  setPalette(pal);
  QFont f = font();
  f.setPointSize(10);
  setFont(f);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // editingFinished fires on Return or when focus leaves, so keystrokes in between change nothing
  // in value_.
  connect(this, &QLineEdit::editingFinished, this, &TNumEdit::TakeTypedText);
  Show();
}

// The value is compared before and after value_ stores v, so setting the same number again emits
// nothing.
void TNumEdit::SetValue(double v) {
  const double old = value_.Value();
  value_.SetValue(v);
  Show();
  if (value_.Value() != old) emit valueChanged(value_.Value());
}

// Redraws only; no valueChanged is sent from here or from SetMax or SetDecimals.
void TNumEdit::SetMin(double v) {
  value_.SetMin(v);
  Show();
}

void TNumEdit::SetMax(double v) {
  value_.SetMax(v);
  Show();
}

void TNumEdit::SetDecimals(int d) {
  value_.SetDecimals(d);
  Show();
}

// Decimals are chosen from x first, so the Show inside SetValue already formats with them.
void TNumEdit::AutoSet(double x) {
  value_.SetDecimals(AutoSetDecimals(x));
  SetValue(x);
}

// Uses the same separator that TakeTypedText parses with, so displayed text reads back to the same
// value.
void TNumEdit::Show() { setText(QString::fromStdString(value_.Text(DecimalSeparator()))); }

void TNumEdit::TakeTypedText() {
  const double old = value_.Value();
  // Text that is not a number is replaced by the value the field held before.
  value_.SetText(text().toStdString(), DecimalSeparator());
  Show();
  // A refused entry leaves value_ unchanged, so no signal follows it; Show has already put the old
  // text back.
  if (value_.Value() != old) emit valueChanged(value_.Value());
}

}  // namespace quirlo::presentation

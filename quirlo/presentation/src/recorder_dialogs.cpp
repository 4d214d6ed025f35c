/*
 * Holds the logic of two dialogs that load a stored setting, keep the user's choice and write it
 * back on Ok. The record-timer dialog keeps an index into the interval choices and a database
 * flag. The delimiter dialog maps the stored delimiter to one of four choices and saves it to both
 * the shared text and the ini file.
 */
#include "quirlo/presentation/recorder_dialogs.h"

#include "quirlo/acquisition/app_settings.h"

namespace quirlo::presentation {

void TRecordTimerLogic::Load() {
  const recording::TIntervalRecord record = recorder_.IntervalRecord();
  // A stored interval that is not one of the choices is mapped to the nearest one.
  choice_ = recording::NearestIntervalChoice(record.IntervalMs);
  makeDatabase_ = record.MakeDatabase;
}

void TRecordTimerLogic::SetChoice(int index) {
  // Out-of-range indices are ignored, so Ok indexes kIntervalChoices with the last valid choice.
  if (index >= 0 && index < static_cast<int>(recording::kIntervalChoices.size())) choice_ = index;
}

void TRecordTimerLogic::Ok() {
  recorder_.SetIntervalRecord({recording::kIntervalChoices[choice_].ms, makeDatabase_});
}

TDelimiterLogic::TDelimiterLogic(acquisition::TSharedText& delimiter, TiniSettings& ini,
                                 UiService& ui, std::function<char()> decimalSeparator)
    : delimiter_(delimiter), ini_(ini), ui_(ui), decimalSeparator_(std::move(decimalSeparator)) {}

void TDelimiterLogic::Load() {
  const std::string delimiter = acquisition::ReadDelimiter(ini_);
  if (delimiter == ";") {
    choice_ = TDelimiterChoice::Semicolon;
  } else if (delimiter == "\t") {
    choice_ = TDelimiterChoice::Tab;
  } else if (delimiter == "|") {
    choice_ = TDelimiterChoice::Pipe;
  } else {
    // Any delimiter other than the three recognised ones is shown as comma.
    choice_ = TDelimiterChoice::Comma;
  }
}

char TDelimiterLogic::StoredChar(TDelimiterChoice choice) {
  switch (choice) {
    case TDelimiterChoice::Semicolon: return ';';
    // Tab is stored as the letter 'T', which DelimiterFromStored turns back into the delimiter.
    case TDelimiterChoice::Tab: return 'T';
    case TDelimiterChoice::Pipe: return '|';
    case TDelimiterChoice::Comma: break;
  }
  return ',';
}

bool TDelimiterLogic::Ok() {
  const char stored = StoredChar(choice_);
  // Comma cannot be both the decimal separator and the delimiter. Ok then returns false without
  // storing anything.
  if (stored == ',' && decimalSeparator_ && decimalSeparator_() == ',') {
    ui_.MessageBox(kCommaInUseText, "", MsgIcon::Warning, MsgButtons::Ok);
    return false;
  }
  const std::string delimiter = acquisition::DelimiterFromStored(std::string(1, stored));
  // The shared delimiter is set even if the ini write fails, and Ok still returns true after the
  // error message.
  delimiter_.Set(delimiter);
  if (!acquisition::WriteDelimiter(ini_, delimiter)) {
    ui_.MessageBox("Cannot write the delimiter to " + ini_.Path().string(), "", MsgIcon::Error,
                   MsgButtons::Ok);
  }
  return true;
}

}  // namespace quirlo::presentation

// The recorder's two dialogs without their widgets.
//
// TRecordTimerLogic is the interval dialog ("QUIRLO - Record Timer"): the 19 recording
// intervals and the database option. OK keeps both in the recorder's interval record, which
// applies them at once and is saved when the program ends.
//
// TDelimiterLogic is the delimiter dialog: Comma, Semicolon, Tab or Pipe, kept in
// settings.ini ("Delimiter" in section MAIN, a tab stored as "T") and applied to the next line
// built. A comma is refused while the locale writes numbers with a decimal comma, so that a
// reader of the file is never left guessing which commas split fields.
#pragma once

#include <functional>
#include <string>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/platform/ui_service.h"
#include "quirlo/recording/recorder.h"
#include "quirlo/store/ini_settings.h"

namespace quirlo::presentation {

inline constexpr const char* kRecordTimerCaption = "QUIRLO - Record Timer";
inline constexpr const char* kRecordingIntervalLabel = "Recording Interval";
inline constexpr const char* kDatabaseOptionText = "Generate .db files (optional)";

class TRecordTimerLogic {
 public:
  explicit TRecordTimerLogic(recording::TRecordBufferForm& recorder) : recorder_(recorder) {}

  // On showing: the choice nearest the stored interval, and the stored option.
  void Load();
  int Choice() const { return choice_; }  // index into recording::kIntervalChoices
  void SetChoice(int index);
  bool MakeDatabase() const { return makeDatabase_; }
  void SetMakeDatabase(bool on) { makeDatabase_ = on; }
  // "OK": the interval and the option go to the recorder.
  void Ok();

 private:
  recording::TRecordBufferForm& recorder_;
  int choice_ = 5;  // "1 second"
  bool makeDatabase_ = false;
};

inline constexpr const char* kDelimiterCaption = "Delimiter";
inline constexpr const char* kCommaInUseText =
    "The system is using the comma as the decimal separator, you must select a different "
    "character as the field delimiter";

enum class TDelimiterChoice { Comma, Semicolon, Tab, Pipe };

class TDelimiterLogic {
 public:
  // `decimalSeparator` answers the locale's decimal separator.
  TDelimiterLogic(acquisition::TSharedText& delimiter, TiniSettings& ini, UiService& ui,
                  std::function<char()> decimalSeparator);

  // On showing: the stored delimiter ("," ";" "T" "|"; anything else is Comma).
  void Load();
  TDelimiterChoice Choice() const { return choice_; }
  void SetChoice(TDelimiterChoice choice) { choice_ = choice; }
  // "OK": false (with a message, nothing changed) when a comma meets a decimal comma;
  // otherwise the delimiter is set and written to settings.ini at once.
  bool Ok();

  static char StoredChar(TDelimiterChoice choice);

 private:
  acquisition::TSharedText& delimiter_;
  TiniSettings& ini_;
  UiService& ui_;
  std::function<char()> decimalSeparator_;
  TDelimiterChoice choice_ = TDelimiterChoice::Comma;
};

}  // namespace quirlo::presentation

// The recorder's dialogs without windows: the interval dialog's choices and option, the
// delimiter dialog's table of stored characters and its decimal-comma refusal.
#include "quirlo/presentation/recorder_dialogs.h"

#include <gtest/gtest.h>

#include "../../platform/tests/temp_dir.h"
#include "quirlo/acquisition/app_settings.h"

namespace quirlo::presentation {
namespace {

// Load reads the recorder's stored interval, which starts at "1 second" with no database.
// SetChoice(0) then picks the first entry, and SetChoice(99) is out of range, so the choice stays
// 0. Ok writes the interval and the database flag into the recorder, and a second logic that loads
// from the same recorder sees both.
TEST(qgui_RecordTimer, ShowsTheStoredChoiceAndOkKeepsIt) {
  quirlo::testing::TempDir dir;
  TSaver saver(dir.path());
  acquisition::TAcquisitionState acq;
  recording::TRecorderOptions options;
  options.runTick = false;
  recording::TRecordBufferForm recorder(acq, saver, {}, options);
  recorder.Startup();
  TRecordTimerLogic logic(recorder);
  logic.Load();
  EXPECT_EQ(recording::kIntervalChoices[logic.Choice()].caption, "1 second");
  EXPECT_FALSE(logic.MakeDatabase());
  logic.SetChoice(0);
  logic.SetMakeDatabase(true);
  logic.SetChoice(99);  // no such choice: kept
  logic.Ok();
  // Choice 0 is the 50 ms entry, as both the state and the interval record show.
  EXPECT_EQ(recorder.State().IntervalMs, 50);
  EXPECT_TRUE(recorder.State().MakeDatabase);
  EXPECT_EQ(recorder.IntervalRecord(), (recording::TIntervalRecord{50, true}));
  TRecordTimerLogic again(recorder);
  again.Load();
  EXPECT_EQ(again.Choice(), 0);
  EXPECT_TRUE(again.MakeDatabase());
}

// Each row starts from a fresh settings file. A stored ";", "T" or "|" shows its own choice, while
// no entry or an unknown "x" shows Comma. Tab is stored as "T" but becomes a real tab in the
// shared delimiter. Choosing Comma while the decimal separator is ',' is refused: Ok returns
// false, the delimiter keeps ";" and the stored text is left as it was.
TEST(qgui_Delimiter, TableOfStoredCharactersAndTheDecimalComma) {
  struct Case {
    int row;
    const char* stored;         // in settings.ini before showing ("" = none)
    TDelimiterChoice shown;
    TDelimiterChoice chosen;
    char localeSeparator;
    bool accepted;
    const char* delimiter;      // afterwards
    const char* storedAfter;
  } cases[] = {
      {1, "", TDelimiterChoice::Comma, TDelimiterChoice::Semicolon, ',', true, ";", ";"},
      {2, ";", TDelimiterChoice::Semicolon, TDelimiterChoice::Tab, '.', true, "\t", "T"},
      {3, "T", TDelimiterChoice::Tab, TDelimiterChoice::Pipe, '.', true, "|", "|"},
      {4, "|", TDelimiterChoice::Pipe, TDelimiterChoice::Comma, '.', true, ",", ","},
      {5, "x", TDelimiterChoice::Comma, TDelimiterChoice::Comma, ',', false, ";", "x"},
      {6, ";", TDelimiterChoice::Semicolon, TDelimiterChoice::Comma, ',', false, ";", ";"},
  };
  for (const auto& c : cases) {
    quirlo::testing::TempDir dir;
    TiniSettings ini = TiniSettings::AtPath(dir.path() / "settings.ini");
    // An empty stored text writes nothing, so the key is absent rather than empty.
    if (*c.stored) ini.WriteString(acquisition::kMainSection, acquisition::kDelimiterKey, c.stored);
    // Every row starts the shared delimiter at ";", which is also what a refused Ok leaves behind.
    acquisition::TSharedText delimiter(";");
    ScriptedUiService ui;
    // The last argument supplies the decimal separator that the logic checks, taken from the row.
    TDelimiterLogic logic(delimiter, ini, ui, [&] { return c.localeSeparator; });
    logic.Load();
    EXPECT_EQ(logic.Choice(), c.shown) << "row " << c.row;
    logic.SetChoice(c.chosen);
    EXPECT_EQ(logic.Ok(), c.accepted) << "row " << c.row;
    EXPECT_EQ(delimiter.Get(), c.delimiter) << "row " << c.row;
    EXPECT_EQ(ini.ReadString(acquisition::kMainSection, acquisition::kDelimiterKey, ""),
              c.storedAfter)
        << "row " << c.row;
    // Only a refusal reaches the UI service, and then with exactly one message; an accepted choice
    // shows nothing.
    ASSERT_EQ(ui.Calls().size(), c.accepted ? 0u : 1u) << "row " << c.row;
    if (!c.accepted) {
      EXPECT_EQ(ui.Calls()[0].text, kCommaInUseText);
      EXPECT_EQ(ui.Calls()[0].caption, "");
    }
  }
}

}  // namespace
}  // namespace quirlo::presentation

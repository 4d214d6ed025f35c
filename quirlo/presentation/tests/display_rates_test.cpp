// The display-rate record and the timers dialog without widgets: restoring, applying,
// OK and Cancel, and stored values the timers must not run at.
#include "quirlo/presentation/display_rates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "quirlo/presentation/display_hub.h"
#include "quirlo/store/saver.h"
#include "../../platform/tests/temp_dir.h"
#include "display_hub_fakes.h"

namespace quirlo::presentation {
namespace {

namespace acq = quirlo::acquisition;

using FakeTimer = testing::FakeTickTimer;
using QuietMain = testing::QuietMainDisplay;

// The record's bytes as stored: two little-endian int32.
std::string RecordBytes(int32_t graph, int32_t digital) {
  std::string bytes;
  // Graph value first, then digital, each low byte first: RecordBytes(250, 3000) gives FA 00 00 00
  // B8 0B 00 00, since 250 is 0xFA and 3000 is 0x0BB8.
  for (int32_t v : {graph, digital})
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> shift) & 0xff));
  return bytes;
}

// Each test builds its own fixture, so the settings folder, timers and splash texts start empty;
// members are built in declaration order, so hub must follow the timers, ui and saver it takes,
// and logic must follow hub.
struct Fixture {
  std::filesystem::path File() const {
    return home.path() / kDisplayRatesFolder / kDisplayRatesFile;
  }
  void Store(const std::string& bytes) {
    // The folder is created first because the stream cannot open a file in a missing folder.
    std::filesystem::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << bytes;
  }
  void Load() {
    // Collects each splash text Load reports, in order.
    logic.Load([this](const std::string& t) { splash.push_back(t); });
  }

  quirlo::testing::TempDir home;
  TSaver saver{home.path()};
  acq::TAcquisitionState state;
  QuietMain main;
  FakeTimer graph;
  FakeTimer digital;
  ScriptedUiService ui;
  TDisplayBufferLogic hub{state, main, graph, digital, ui, saver};
  TDisplayRatesLogic logic{hub, saver, ui};
  std::vector<std::string> splash;
};

TEST(qgui_DisplayRates, ItemTables) {
  // The index is the item's position in its table, or -1 for a value no item holds; 1000 ms is
  // item 4 of the digital table.
  EXPECT_EQ(RateItemIndex(kGraphRateItems, 50), 0);
  EXPECT_EQ(RateItemIndex(kGraphRateItems, 5000), 9);
  EXPECT_EQ(RateItemIndex(kGraphRateItems, 75), -1);
  EXPECT_EQ(RateItemIndex(kDigitalRateItems, 1000), 4);
  EXPECT_EQ(RateItemIndex(kDigitalRateItems, 50), -1);
  EXPECT_STREQ(kGraphRateItems[5].text, "1 second");
  EXPECT_STREQ(kDigitalRateItems[5].text, "2 second");
}

TEST(qgui_DisplayRates, MissingFileRestoresTheDefaults) {
  Fixture f;
  f.Load();
  // With no file, Load restores and then backs up, so it reports two splash texts; the defaults
  // run at 100 ms graph and 1000 ms digital, which are items 1 and 4, and the main chart follows
  // the graph interval.
  EXPECT_EQ(f.splash, (std::vector<std::string>{"Restoring display settings...",
                                                "Backing up display settings..."}));
  EXPECT_EQ(f.graph.interval, 100);
  EXPECT_EQ(f.digital.interval, 1000);
  EXPECT_EQ(f.main.chartInterval, 100);
  EXPECT_EQ(f.logic.GraphSelection(), 1);
  EXPECT_EQ(f.logic.DigitalSelection(), 4);
  EXPECT_EQ(f.ui.CallCount(), 0u);  // no message
}

TEST(qgui_DisplayRates, StoredValues) {
  struct Row {
    const char* what;
    std::string bytes;
    int graph, digital;          // the timers afterwards
    int graphItem, digitalItem;  // the selections afterwards
  };
  // Values from 1 to 3,600,000 are applied even when no item lists them, which leaves the
  // selection at -1; zero, negatives and larger values fall back to the defaults; a 4-byte file
  // keeps the digital default, and bytes past the first 8 are ignored.
  const Row rows[] = {
      {"listed", RecordBytes(250, 3000), 250, 3000, 3, 6},
      {"unlisted still applies", RecordBytes(75, 1500), 75, 1500, -1, -1},
      {"short file keeps the digital default", RecordBytes(200, 0).substr(0, 4), 200, 1000, 2, 4},
      {"zero falls back", RecordBytes(0, 0), 100, 1000, 1, 4},
      {"negative falls back", RecordBytes(-50, -1), 100, 1000, 1, 4},
      {"huge falls back", RecordBytes(INT32_MAX, 3'600'001), 100, 1000, 1, 4},
      {"bounds are kept", RecordBytes(1, 3'600'000), 1, 3'600'000, -1, -1},
      {"longer file: its start", RecordBytes(500, 200) + "extra", 500, 200, 4, 1},
  };
  for (const Row& r : rows) {
    // A fresh fixture for each row, so no row reads the file a previous row stored.
    Fixture f;
    f.Store(r.bytes);
    f.Load();
    EXPECT_EQ(f.graph.interval, r.graph) << r.what;
    EXPECT_EQ(f.digital.interval, r.digital) << r.what;
    // The hub reports the same graph rate the timer runs at.
    EXPECT_EQ(f.hub.GraphRate(), r.graph) << r.what;
    EXPECT_EQ(f.logic.GraphSelection(), r.graphItem) << r.what;
    EXPECT_EQ(f.logic.DigitalSelection(), r.digitalItem) << r.what;
  }
}

TEST(qgui_DisplayRates, UnlistedValueLeavesTheSelectionAsItWas) {
  Fixture f;
  f.Store(RecordBytes(250, 500));
  f.Load();
  f.logic.Record() = {75, 1000};  // as a complete settings file writes it
  // ApplyRates runs the timers at the record's values but leaves a selection unchanged when no
  // item lists the value, so the graph group still shows item 3.
  f.logic.ApplyRates();
  EXPECT_EQ(f.logic.GraphSelection(), 3);  // still "250 ms"
  EXPECT_EQ(f.logic.DigitalSelection(), 4);
  EXPECT_EQ(f.graph.interval, 75);
  EXPECT_EQ(f.digital.interval, 1000);

  // OK without touching the graph group stores what it shows.
  f.logic.OKClick();
  // OKClick takes the graph interval from the shown selection, so 250 replaces the unlisted 75.
  EXPECT_EQ(f.logic.Record().GraphInterval, 250);
  EXPECT_EQ(f.graph.interval, 250);
}

TEST(qgui_DisplayRates, OkStoresAndTheRecordRoundTrips) {
  Fixture f;
  f.Load();
  f.logic.SelectGraph(0);    // 50 ms
  f.logic.SelectDigital(8);  // 5 second
  f.logic.SelectGraph(10);   // beyond the list: ignored
  f.logic.SelectDigital(-1);
  f.logic.OKClick();
  EXPECT_EQ(f.graph.interval, 50);
  EXPECT_EQ(f.digital.interval, 5000);
  EXPECT_EQ(f.main.chartInterval, 50);
  // Save writes the record as two little-endian int32, so the file matches RecordBytes(50, 5000).
  ASSERT_TRUE(f.logic.Save());
  EXPECT_EQ(quirlo::testing::ReadFileBytes(f.File()), RecordBytes(50, 5000));

  // A second hub and logic on the same saver read back the file just written.
  FakeTimer g2, d2;
  TDisplayBufferLogic hub2{f.state, f.main, g2, d2, f.ui, f.saver};
  TDisplayRatesLogic again{hub2, f.saver, f.ui};
  again.Load(nullptr);
  EXPECT_EQ(g2.interval, 50);
  EXPECT_EQ(d2.interval, 5000);
  EXPECT_EQ(again.GraphSelection(), 0);
  EXPECT_EQ(again.DigitalSelection(), 8);
}

TEST(qgui_DisplayRates, OkWithoutSelectionKeepsTheStoredInterval) {
  Fixture f;
  f.Store(RecordBytes(75, 1500));
  f.Load();
  // No item lists 75 or 1500, so both selections are -1, and OK keeps the stored values instead of
  // taking an item.
  f.logic.OKClick();
  EXPECT_EQ(f.logic.Record().GraphInterval, 75);
  EXPECT_EQ(f.logic.Record().DigitalInterval, 1500);
  EXPECT_EQ(f.graph.interval, 75);
}

TEST(qgui_DisplayRates, CancelKeepsClicksUntilTheNextApply) {
  Fixture f;
  f.Load();
  f.logic.SelectGraph(5);  // then "Cancel", which leaves the logic alone
  EXPECT_EQ(f.graph.interval, 100);
  EXPECT_EQ(f.logic.GraphSelection(), 5);
  // The hook lets RestoreRates reach ApplyRates, which resets the selection from the record (100
  // ms is item 1) and drops the click that was never applied.
  f.hub.GetHooks().applyRates = [&] { f.logic.ApplyRates(); };
  f.hub.RestoreRates();
  EXPECT_EQ(f.logic.GraphSelection(), 1);
  EXPECT_EQ(f.graph.interval, 100);
}

TEST(qgui_DisplayRates, UnusableSettingsFolder) {
  quirlo::testing::TempDir dir;
  // A plain file stands where the saver expects a folder, so creating the dbuffer folder below it
  // fails.
  const std::filesystem::path root = dir.path() / "plain-file";
  std::ofstream(root) << "x";
  acq::TAcquisitionState state;
  QuietMain main;
  FakeTimer graph, digital;
  ScriptedUiService ui;
  TSaver saver{root};
  TDisplayBufferLogic hub{state, main, graph, digital, ui, saver};
  TDisplayRatesLogic logic{hub, saver, ui};
  logic.Load(nullptr);
  // The failure is reported once through the UI service, naming the folder that could not be
  // created.
  ASSERT_EQ(ui.CallCount(), 1u);
  EXPECT_EQ(ui.Calls()[0].text, "Cannot create " + (root / "dbuffer").string());
  EXPECT_EQ(graph.interval, 100);  // the defaults still run
  EXPECT_EQ(digital.interval, 1000);
  EXPECT_FALSE(logic.Save());
}

}  // namespace
}  // namespace quirlo::presentation

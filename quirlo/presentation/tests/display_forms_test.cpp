// The display hub's form and the timers dialog on the offscreen platform: the dialog's
// texts and controls, OK and Cancel, the real timers ticking only while running, and what
// the hub's form saves and frees when it goes.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "quirlo/presentation/qt/display_buffer_form.h"
#include "quirlo/presentation/qt/display_form.h"
#include "quirlo/presentation/qt/splash_form.h"
#include "quirlo/store/saver.h"
#include "../../platform/tests/temp_dir.h"
#include "display_hub_fakes.h"
#include "qt_child.h"

namespace quirlo::presentation {
namespace {

namespace acq = quirlo::acquisition;

// Counts the value and chart ticks and keeps the last values shown. The other calls fall through
// to QuietMainDisplay, whose chartInterval OkAppliesCancelOnlyHides reads.
struct CountingMain final : testing::QuietMainDisplay {
  void ShowValues(const acq::TChannelValueArray& v) override {
    ++shows;
    last = v;
  }
  void ChartTick() override { ++chartTicks; }
  int shows = 0;
  int chartTicks = 0;
  acq::TChannelValueArray last{};
};

// The members are built in the order they are declared, so home exists before saver uses its path,
// and all the hub's arguments exist before the hub. Destruction runs in reverse order, so the hub
// goes first.
struct Fixture {
  std::filesystem::path RatesFile() const {
    // This is where the hub saves its rates. HubFreesItsWindows checks that the file exists once
    // the hub is gone.
    return home.path() / kDisplayRatesFolder / kDisplayRatesFile;
  }
  QRadioButton* Radio(const char* group, int item) {
    // The radio buttons are named by group and index, for example "GraphRate5".
    return Child<QRadioButton>(&hub->TimersDialog(), QString(group) + QString::number(item));
  }
  QPushButton* Button(const char* name) {
    return Child<QPushButton>(&hub->TimersDialog(), name);
  }

  quirlo::testing::TempDir home;
  TSaver saver{home.path()};
  acq::TAcquisitionState state;
  CountingMain main;
  ScriptedUiService ui;
  TSplashForm splash;
  std::unique_ptr<TDisplayBufferForm> hub =
      std::make_unique<TDisplayBufferForm>(state, main, ui, saver, &splash);
};

TEST(Qgui_DisplayForms, TimersDialogTextsAndControls) {
  Fixture f;
  TDisplayForm& d = f.hub->TimersDialog();
  EXPECT_EQ(d.windowTitle(), "QUIRLO - Display Timers");
  EXPECT_EQ(Child<QLabel>(&d, "Header")->text(), "Change The Display Refresh Rates");
  EXPECT_EQ(Child<QLabel>(&d, "HeaderLine")->text(),
            "These settings determine how quickly the display is refreshed.  Choose slower "
            "refresh rates to conserve CPU usage.");
  EXPECT_EQ(Child<QGroupBox>(&d, "GraphRate")->title(), "Graph Refresh Rate");
  EXPECT_EQ(Child<QGroupBox>(&d, "DigitalRate")->title(), "Digital Display Refresh Rate");
  EXPECT_EQ(f.Button("OK")->text(), "OK");
  EXPECT_EQ(f.Button("Cancel")->text(), "Cancel");
  for (std::size_t i = 0; i < kGraphRateItems.size(); ++i)
    EXPECT_EQ(f.Radio("GraphRate", int(i))->text(), kGraphRateItems[i].text);
  for (std::size_t i = 0; i < kDigitalRateItems.size(); ++i)
    EXPECT_EQ(f.Radio("DigitalRate", int(i))->text(), kDigitalRateItems[i].text);
  // The dialog holds no radio buttons besides one for each listed rate.
  EXPECT_EQ(d.findChildren<QRadioButton*>().size(),
            qsizetype(kGraphRateItems.size() + kDigitalRateItems.size()));

  // Restored at creation: the defaults, shown and applied, reported on the splash.
  EXPECT_TRUE(f.Radio("GraphRate", 1)->isChecked());
  EXPECT_TRUE(f.Radio("DigitalRate", 4)->isChecked());
  // The defaults are the second graph item (100 ms) and the fifth digital item (1000 ms).
  EXPECT_EQ(f.hub->GraphInterval(), 100);
  EXPECT_EQ(f.hub->DigitalInterval(), 1000);
  EXPECT_EQ(f.splash.Status()->text(), "Backing up display settings...");
}

TEST(Qgui_DisplayForms, OkAppliesCancelOnlyHides) {
  Fixture f;
  TDisplayForm& d = f.hub->TimersDialog();
  f.hub->Logic().ShowTimers();
  ASSERT_TRUE(d.isVisible());

  f.Radio("GraphRate", 5)->click();  // 1 second
  // Choosing a rate moves the focus to OK.
  EXPECT_EQ(d.focusWidget(), f.Button("OK"));
  f.Button("Cancel")->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(f.hub->GraphInterval(), 100);
  EXPECT_TRUE(f.Radio("GraphRate", 5)->isChecked());  // kept until the next apply
  // RestoreRates resets the radio buttons to the applied 100 ms, undoing the choice that Cancel
  // left checked.
  f.hub->Logic().RestoreRates();
  EXPECT_TRUE(f.Radio("GraphRate", 1)->isChecked());

  f.hub->Logic().ShowTimers();
  f.Radio("GraphRate", 0)->click();    // 50 ms
  f.Radio("DigitalRate", 1)->click();  // 200 ms
  f.Button("OK")->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(f.hub->GraphInterval(), 50);
  EXPECT_EQ(f.hub->DigitalInterval(), 200);
  // OK also passes the graph rate on to the main window's chart.
  EXPECT_EQ(f.main.chartInterval, 50);

  // The rates are kept when the hub goes, and the next start restores them.
  f.hub.reset();
  // A null splash is accepted.
  auto again = std::make_unique<TDisplayBufferForm>(f.state, f.main, f.ui, f.saver, nullptr);
  EXPECT_EQ(again->GraphInterval(), 50);
  EXPECT_EQ(again->DigitalInterval(), 200);
}

TEST(Qgui_DisplayForms, StoredUnlistedRateSelectsNothing) {
  quirlo::testing::TempDir home;
  TSaver saver{home.path()};
  // 75 ms is not one of the listed graph rates. The hub still uses it, and no graph radio button
  // is checked.
  const TDisplayRates stored{75, 1000};
  ASSERT_TRUE(saver.Save(kDisplayRatesFolder, kDisplayRatesFile, stored));
  acq::TAcquisitionState state;
  CountingMain main;
  ScriptedUiService ui;
  TDisplayBufferForm hub(state, main, ui, saver, nullptr);
  EXPECT_EQ(hub.GraphInterval(), 75);
  for (QRadioButton* r : hub.TimersDialog().findChild<QGroupBox*>("GraphRate")
                             ->findChildren<QRadioButton*>())
    EXPECT_FALSE(r->isChecked()) << r->objectName().toStdString();
}

TEST(Qgui_DisplayForms, TimersTickOnlyWhileRunning) {
  Fixture f;
  acq::TChannelValueArray v{};
  v[7] = 42.0;
  {
    std::lock_guard lock(f.state.AcquisitionLock);
    f.state.ChannelValue.Publish(v);
  }
  // At 5 ms each, the 60 ms wait would see several ticks of each timer if they fired while not
  // running.
  f.hub->Logic().SetGraphRate(5);
  f.hub->Logic().SetDigitalRate(5);
  QTest::qWait(60);
  EXPECT_EQ(f.main.chartTicks, 0);
  EXPECT_EQ(f.main.shows, 0);

  f.hub->Logic().SetRunning(true);
  // QTRY_VERIFY keeps the event loop running until the condition holds or its timeout passes, so
  // the real timers get time to fire.
  QTRY_VERIFY(f.main.chartTicks > 1 && f.main.shows > 1);
  // The digital tick shows the values published to the state above.
  EXPECT_EQ(f.main.last[7], 42.0);

  f.hub->Logic().SetRunning(false);
  const int ticks = f.main.chartTicks;
  const int shows = f.main.shows;
  // After stopping, both counts stay frozen through another 60 ms.
  QTest::qWait(60);
  EXPECT_EQ(f.main.chartTicks, ticks);
  EXPECT_EQ(f.main.shows, shows);
}

TEST(Qgui_DisplayForms, HubFreesItsWindows) {
  Fixture f;
  int freed = 0;
  testing::Log log;
  // The hook takes the place of the window factory. Each window raises `freed` when it is
  // destroyed.
  f.hub->Logic().GetHooks().createWindow = [&]() -> TCustomWindow* {
    auto* window = new testing::LogWindow(log, "w");
    window->onFreed = [&freed] { ++freed; };
    return window;
  };
  f.hub->Logic().NewWindow();
  f.hub->Logic().NewWindow();
  TCustomWindow* closed = f.hub->Logic().Windows().front();
  f.hub->Logic().RemoveWindow(closed);
  delete closed;  // a window that closed frees itself
  EXPECT_EQ(freed, 1);
  f.hub.reset();
  // Destroying the hub frees the one window still on its list and saves the rates file.
  EXPECT_EQ(freed, 2);
  EXPECT_TRUE(std::filesystem::exists(f.RatesFile()));
}

}  // namespace
}  // namespace quirlo::presentation

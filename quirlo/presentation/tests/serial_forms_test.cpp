// The serial dialogs' logic over real ports: pseudo-terminals as COM5 and COM6.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "quirlo/platform/program_folder.h"
#include "quirlo/platform/pty.h"
#include "quirlo/presentation/serial_forms.h"
#include "quirlo/presentation/setup_diagram.h"
#include "../../platform/tests/temp_dir.h"

namespace qa = quirlo::acquisition;
using namespace quirlo::presentation;
using namespace std::chrono_literals;

namespace {

// settings.ini maps COM5 and COM6 to the slave ends of two pseudo-terminals and COM9 to a path
// that does not exist, so port 9 always fails to open. computation and serial are initialised
// after the members they take.
struct Fixture {
  quirlo::testing::TempDir home;
  quirlo::PseudoTerminal com5, com6;
  quirlo::QueuedDispatcher dispatcher;
  quirlo::ScriptedUiService ui;
  qa::TAcquisitionState state;
  qa::TChannelComputation computation{state};
  qa::TSerialIo serial{state, computation, dispatcher, ui};

  Fixture() {
    // The program folder is set before settings.ini is written, so the port lookup reads this
    // temporary file.
    quirlo::SetProgramFolder(home.path());
    std::ofstream(home.path() / "settings.ini")
        << "[PORTS]\nCOM5=" << com5.SlavePath() << "\nCOM6=" << com6.SlavePath()
        << "\nCOM9=" << (home.path() / "none").string() << "\n";
  }
};

}  // namespace

TEST(qgui_SerialForms, ChoiceTexts) {
  // 33 entries: "Off" at index 0, then COM1 to COM32.
  EXPECT_EQ(PortChoiceTexts().size(), 33u);
  EXPECT_EQ(PortChoiceTexts()[0], "Off");
  EXPECT_EQ(PortChoiceTexts()[32], "COM32");
  EXPECT_EQ(BaudChoiceTexts().back(), "115200");
  EXPECT_EQ(DelimiterChoiceTexts()[2], " SemiColon");
  EXPECT_EQ(TerminatorChoiceTexts()[0], "     LF");
  EXPECT_EQ(RateChoiceTexts()[5], "     1 second");
  EXPECT_EQ(RateChoiceTexts()[14], "     1 hour");
}

TEST(qgui_SerialForms, OutputSelection) {
  Fixture f;
  // Available item 0 is "Time" and item k is channel k, named by the lambda from index k - 1, e.g.
  // item 24 gives "Ch24".
  TSerialOutLogic out(f.serial, [](int i) { return "Ch" + std::to_string(i + 1); });
  EXPECT_EQ(out.AvailableTexts()[0], "Time");
  EXPECT_EQ(out.AvailableTexts()[24], "Ch24");
  // Items 3, 0, then 3 again. After AddClick the selection holds Ch3 then Time, once each, in the
  // order first clicked, and the 25 rows are padded with empty strings.
  out.AvailableClick(3);
  out.AvailableClick(0);
  out.AvailableClick(3);  // already there
  out.AddClick();
  auto rows = out.SelectionRows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "Ch3");
  EXPECT_EQ(rows[1], "Time");
  EXPECT_EQ(rows[2], "");
  out.SetOutputItemName(3, "Pressure");
  EXPECT_EQ(out.SelectionRows()[0], "Pressure");

  for (int item = 0; item <= 24; ++item) out.AvailableClick(item);
  EXPECT_EQ(qa::SelectionLength(out.Cfg()), 25);
  // Deleting row 0 closes the gap: Time moves up, the last row becomes empty and the highlight
  // drops to -1.
  out.SelectionClick(0);
  out.DeleteClick();  // the gap closes
  EXPECT_EQ(qa::SelectionLength(out.Cfg()), 24);
  EXPECT_EQ(out.SelectionRows()[0], "Time");
  EXPECT_EQ(out.SelectionRows()[24], "");
  EXPECT_EQ(out.Highlight(), -1);
  out.DeleteClick();  // nothing highlighted: nothing goes
  EXPECT_EQ(qa::SelectionLength(out.Cfg()), 24);

  // Rate index 0 gives a 50 ms output interval, applied to the serial layer at once.
  out.SetRate(0);
  out.SetDelimiter(4);
  out.SetTerminator(1);
  EXPECT_EQ(f.serial.CurrentOutputInterval(), 50ms);  // at once
  EXPECT_EQ(out.Cfg().DelimiterIndex, 4);
  EXPECT_EQ(out.Cfg().TerminatorIndex, 1);
}

TEST(qgui_SerialForms, PortDialogReopensOutputThenBox) {
  Fixture f;
  std::vector<std::string> calls;
  TPortFormLogic port(f.serial, {[&](int n) { calls.push_back("box " + std::to_string(n)); },
                                 [&] { calls.push_back("hide port"); },
                                 [&] { calls.push_back("hide output"); },
                                 [&] { calls.push_back("show output"); }});
  port.LoadChoices();
  // COM9 cannot be opened, so OkClick fails with one message and none of the four callbacks runs.
  port.choices.OutPort = 9;  // missing: nothing reopened, nothing hidden
  EXPECT_FALSE(port.OkClick());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(f.ui.CallCount(), 1u);
  port.choices.OutPort = 6;
  port.choices.DaqPort = 0;
  // On success the callbacks run in order: box with the DAQ port number, hide port, hide output.
  // SelectDataPointsClick ends with "show output" instead.
  EXPECT_TRUE(port.OkClick());
  EXPECT_TRUE(f.serial.OutputPortOpen());
  EXPECT_EQ(calls, (std::vector<std::string>{"box 0", "hide port", "hide output"}));
  calls.clear();
  EXPECT_TRUE(port.SelectDataPointsClick());
  EXPECT_EQ(calls, (std::vector<std::string>{"box 0", "hide port", "show output"}));
  EXPECT_EQ(int{f.serial.PortSettings().OutPort}, 6);
}

TEST(qgui_SerialForms, InputDialogStoresOpensAndSwitches) {
  Fixture f;
  TSerialInLogic in(f.serial);
  EXPECT_EQ(in.Title(), "Change Serial Input 1 Settings");
  EXPECT_EQ(in.PortPrompt(), "Select a port to use for serial input 1");
  // LinkClick switches inputs only after the shown input's choices are stored and its port opens.
  // On failure Shown() stays 0.
  in.choices.Port = 9;  // missing: stays on input 1
  EXPECT_FALSE(in.LinkClick(2));
  EXPECT_EQ(in.Shown(), 0);
  in.choices.Port = 5;
  EXPECT_TRUE(in.LinkClick(2));
  EXPECT_TRUE(f.serial.InputPortOpen(0));
  EXPECT_EQ(in.Shown(), 2);
  EXPECT_EQ(in.Title(), "Change Serial Input 3 Settings");
  // Port 5 is already held by input 1, so OkClick fails and the choice is reset to 0 ("Off").
  in.choices.Port = 5;  // the same port as input 1: input 3 gives way
  EXPECT_FALSE(in.OkClick());
  EXPECT_EQ(int{in.choices.Port}, 0);
  EXPECT_EQ(in.CounterTexts()[0], "Lines taken: 0");

  // Back on input 1, "Off" closes its port at once.
  in.choices.Port = 0;
  EXPECT_TRUE(in.LinkClick(0));
  in.choices.Port = 0;
  EXPECT_TRUE(in.OkClick());
  EXPECT_FALSE(f.serial.InputPortOpen(0));
}

TEST(qgui_SetupDiagram, EveryItemLeadsToItsTarget) {
  TSetupLogic logic;
  std::vector<TSetupTarget> opened;
  // With no opener registered for a target, Open returns false.
  EXPECT_FALSE(logic.Open(TSetupTarget::Recorder));  // no opener: nothing happens
  // One opener per target index from 0 to kSetupTargetCount - 1, each recording its own target, so
  // every setup item must map to its own target.
  for (int t = 0; t < kSetupTargetCount; ++t) {
    logic.SetOpener(static_cast<TSetupTarget>(t),
                    [&opened, t] { opened.push_back(static_cast<TSetupTarget>(t)); });
  }
  for (const TSetupItem& item : SetupItems()) {
    EXPECT_TRUE(logic.Open(item.target)) << item.text;
    EXPECT_EQ(opened.back(), item.target) << item.text;
  }
  EXPECT_FALSE(logic.DiagVisible());
  // ToggleDiag makes the diagnostic visible. The bad-packet count is stored and returned as text.
  logic.ToggleDiag();
  logic.SetBadPacketCount("17");
  EXPECT_TRUE(logic.DiagVisible());
  EXPECT_EQ(logic.BadPacketCount(), "17");
}

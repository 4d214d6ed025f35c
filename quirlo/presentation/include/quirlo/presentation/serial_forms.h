// The serial dialogs without widgets: the port settings ("Serial Port Hardware
// Settings"), the serial output ("QUIRLO - Serial Output Setup") and the serial inputs
// ("Serial Input Settings"). Each works on the records and ports of the core's TSerialIo;
// the widgets in qt/ only show what these say and pass the clicks on.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "quirlo/acquisition/serial_io.h"

namespace quirlo::presentation {

// The texts of the port choices ("Off", "COM1" ... "COM32") and of the line choices.
std::vector<std::string> PortChoiceTexts();
std::vector<std::string> BaudChoiceTexts();      // "4800" ... "115200"
std::vector<std::string> DataBitsChoiceTexts();  // "5" ... "8"
std::vector<std::string> StopBitsChoiceTexts();  // "1", "2"
std::vector<std::string> ParityChoiceTexts();    // "None" ... "Space"
std::vector<std::string> DelimiterChoiceTexts(); // " Comma" ...
std::vector<std::string> TerminatorChoiceTexts();// "     LF" ...
std::vector<std::string> RateChoiceTexts();      // "   50 ms" ...

// The port settings dialog. Its choices are the record's indexes; OK stores them, reopens
// the output port and, when that worked, the box port, and then the port and output
// dialogs hide. "Select Data Points To Transmit" does the same and shows the output dialog.
class TPortFormLogic {
 public:
  struct Hooks {
    std::function<void(int)> reopenBoxPort;  // TMcb::OpenPort(DaqPort)
    std::function<void()> hidePortDialog;
    std::function<void()> hideOutputDialog;
    std::function<void()> showOutputDialog;
  };

  TPortFormLogic(acquisition::TSerialIo& serial, Hooks hooks);

  // The dialog's choices, filled from the record when the dialog is shown.
  acquisition::TPortSettings choices;
  void LoadChoices() { choices = serial_.PortSettings(); }

  bool OkClick();
  bool SelectDataPointsClick();

 private:
  bool Apply();
  acquisition::TSerialIo& serial_;
  Hooks hooks_;
};

// The serial output dialog: "Available Data" (time and the 24 channel names) and "Serial
// Output" (the selection, 25 rows). A click on an available item adds it to the end of
// the selection unless it is there already or 25 are chosen; "Add  >>" shows the
// selection and clears the highlight; "<< Delete" removes the highlighted row. Rate,
// delimiter and terminator apply at once.
class TSerialOutLogic {
 public:
  using NameFn = std::function<std::string(int channel)>;  // 0..23
  TSerialOutLogic(acquisition::TSerialIo& serial, NameFn channelName);

  // "Time" and the channel names; item i + 1 is channel i.
  std::vector<std::string> AvailableTexts() const;
  void SetOutputItemName(int index, const std::string& text);  // index = channel + 1
  void RefreshNames();

  void AvailableClick(int item);
  // The 25 rows of "Serial Output": the selection's texts, then blanks.
  std::vector<std::string> SelectionRows() const;
  void AddClick() { highlight_ = -1; }
  int Highlight() const { return highlight_; }
  void SelectionClick(int row) { highlight_ = row; }
  void DeleteClick();

  void SetRate(int index);
  void SetDelimiter(int index);
  void SetTerminator(int index);
  acquisition::TSerialOutCfg Cfg() const { return serial_.OutputCfg(); }

 private:
  std::string ItemText(int item) const;
  acquisition::TSerialIo& serial_;
  NameFn channelName_;
  std::array<std::string, acquisition::kSelectionSize> names_;  // 0 "Time", 1..24
  int highlight_ = -1;
};

// The serial input dialog: one input shown at a time.
class TSerialInLogic {
 public:
  explicit TSerialInLogic(acquisition::TSerialIo& serial);

  int Shown() const { return shown_; }  // 0..7
  std::string Title() const;            // "Change Serial Input n Settings"
  std::string PortPrompt() const;       // "Select a port to use for serial input n"

  // The shown input's choices, as the dialog holds them.
  acquisition::TSerialInCfg choices;
  void LoadChoices() { choices = serial_.InputCfg(shown_); }

  // Stores the choices and opens the port (or closes it for "Off"); true when done.
  bool Store();
  // "Serial Input n" (0..7): switches after a successful Store.
  bool LinkClick(int input);
  // OK: hides (true) after a successful Store.
  bool OkClick() { return Store(); }

  // "Lines taken: n", "Bad lines: n", "Bytes discarded: n" of the shown input.
  std::array<std::string, 3> CounterTexts() const;

 private:
  acquisition::TSerialIo& serial_;
  int shown_ = 0;
};

}  // namespace quirlo::presentation

// quirlo-serial: sets Quirlo's serial port settings from the command line, the way the port,
// serial output and serial input dialogs do, and stores the records ("port", "serial",
// "serial input") in the program's folder. Used by the demonstration script.
//
// Run it while Quirlo is not running: Quirlo saves its own records when it ends.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "quirlo/acquisition/channel_table.h"
#include "quirlo/acquisition/serial_records.h"
#include "quirlo/platform/program_folder.h"
#include "quirlo/store/saver.h"
#include "quirlo/tools/command_line.h"

namespace {

using namespace quirlo::acquisition;

const char kUsage[] =
    "usage: quirlo-serial [--home DIR] ACTION...\n"
    "  --box-port N          the acquisition box's port COMn (0 = Off)\n"
    "  --output SETTINGS     the serial output, SETTINGS as KEY=VALUE,... with the keys\n"
    "                        port, baud, data-bits, stop-bits, parity, items, rate,\n"
    "                        delimiter, terminator\n"
    "  --input N SETTINGS    serial input N (1-8), keys port, baud, data-bits, stop-bits,\n"
    "                        parity, delimiter, terminator\n"
    "  --show                print the settings\n"
    "Values: port 0 (Off) or 1-32; baud 4800, 9600, 19200, 38400, 57600 or 115200; data-bits\n"
    "5-8; stop-bits 1-2; parity none, odd, even, mark or space; delimiter comma, period,\n"
    "semicolon, colon or space; terminator LF, CR, CRLF or LFCR; rate in milliseconds (50,\n"
    "100, 200, 250, 500, 1000, 5000, 10000, 15000, 60000, 300000, 600000, 900000, 1800000 or\n"
    "3600000); items a list like time;1;3 of the time and channels 1-24 (at most 25), or none.\n"
    "Actions run in the order given; the records are saved once at the end.\n";

const quirlo::tools::CommandLine args("quirlo-serial", kUsage);

// Converts each char through unsigned char, since std::tolower of a negative char is undefined.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The index of `value` in a table of names, compared without case and blanks.
template <std::size_t N>
int IndexOfName(const std::array<const char*, N>& names, const std::string& value,
                const std::string& key) {
  // Spaces are taken out of the table name only, so a name holding spaces matches the value typed
  // without them.
  for (std::size_t i = 0; i < N; ++i) {
    std::string name = names[i];
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    if (Lower(name) == Lower(value)) return static_cast<int>(i);
  }
  // No match ends the program with the key named in the message.
  args.Fail("bad value \"" + value + "\" for " + key);
}

template <std::size_t N>
int IndexOfNumber(const std::array<int, N>& numbers, const std::string& value,
                  const std::string& key) {
  // The text is first read as a number in 0 to 2^30, so a non-number fails there; then it must be
  // in the table, e.g. baud 19200 gives its index in kBaudRates and 19201 fails.
  const long n = args.Integer(value, key.c_str(), 0, 1L << 30);
  for (std::size_t i = 0; i < N; ++i) {
    if (numbers[i] == n) return static_cast<int>(i);
  }
  args.Fail("bad value \"" + value + "\" for " + key);
}

// Line settings shared by the output and the inputs.
struct Line {
  // Each pointer is to a local int copy, so the output and the inputs can share SetLineKey though
  // their record fields differ in type and owner.
  int* port;
  int* baud;
  int* dataBits;
  int* stopBits;
  int* parity;
  int* delimiter;
  int* terminator;
};

// Answers false for a key that is not a line key, leaving the caller to try its own keys or fail;
// a bad value for a known key ends the program instead.
bool SetLineKey(const Line& line, const std::string& key, const std::string& value) {
  // Port is stored as given, data and stop bits less a base that Show adds back; baud, parity,
  // delimiter and terminator become table indexes.
  if (key == "port") {
    *line.port = static_cast<int>(args.Integer(value, "port", 0, kMaxComPort));
  } else if (key == "baud") {
    *line.baud = IndexOfNumber(kBaudRates, value, key);
  } else if (key == "data-bits") {
    *line.dataBits = static_cast<int>(args.Integer(value, "data-bits", 5, 8)) - kDataBitsBase;
  } else if (key == "stop-bits") {
    *line.stopBits = static_cast<int>(args.Integer(value, "stop-bits", 1, 2)) - kStopBitsBase;
  } else if (key == "parity") {
    *line.parity = IndexOfName(kParityNames, value, key);
  } else if (key == "delimiter") {
    *line.delimiter = IndexOfName(kDelimiterNames, value, key);
  } else if (key == "terminator") {
    *line.terminator = IndexOfName(kTerminatorNames, value, key);
  } else {
    return false;
  }
  return true;
}

template <class Fn>
void ForEachSetting(const std::string& settings, Fn&& fn) {
  std::stringstream in(settings);
  std::string item;
  // Items are split on commas and each at its first '='; a trailing comma ends the list, while an
  // empty item between commas has no '=' and fails.
  while (std::getline(in, item, ',')) {
    const auto eq = item.find('=');
    if (eq == std::string::npos) args.Fail("a setting is KEY=VALUE, not \"" + item + "\"");
    // The key is lowered and the value kept as typed, e.g. "Parity=Odd" gives key parity and value
    // Odd.
    fn(Lower(item.substr(0, eq)), item.substr(eq + 1));
  }
}

// The selection is cleared first, so "none" leaves it empty and any list replaces the old one
// rather than merging with it.
void SetItems(TSerialOutCfg& out, const std::string& value) {
  TSelection items;
  items.fill(kSelectionEnd);
  SetSelection(out, items);
  if (Lower(value) == "none") return;
  std::stringstream in(value);
  std::string item;
  int k = 0;
  while (std::getline(in, item, ';')) {
    // Checked before each write, so the item array is never written past kSelectionSize slots.
    if (k == kSelectionSize) args.Fail("at most 25 items");
    // "time" in any case is the time item; any other item must be a channel number from 1 to
    // kChannelCount.
    const int32_t v = Lower(item) == "time"
                          ? kTimeItem
                          : static_cast<int32_t>(args.Integer(item, "items", 1, kChannelCount));
    // Searches only the k items already set, so e.g. "1;time;1" fails on the second 1.
    if (std::find(items.begin(), items.begin() + k, v) != items.begin() + k) {
      args.Fail("item \"" + item + "\" is given twice");
    }
    items[static_cast<std::size_t>(k++)] = v;
  }
  // Slots after the last item keep kSelectionEnd from the fill.
  SetSelection(out, items);
}

void SetOutput(TPortSettings& ports, TSerialOutCfg& out, const std::string& settings) {
  // Settings are applied to copies and written back only after every item parsed; a bad item ends
  // the program before the records are saved.
  int port = ports.OutPort, baud = ports.BaudIndex, data = ports.DataBitsIndex,
      stop = ports.StopBitsIndex, parity = ports.ParityIndex, delimiter = out.DelimiterIndex,
      terminator = out.TerminatorIndex;
  const Line line{&port, &baud, &data, &stop, &parity, &delimiter, &terminator};
  ForEachSetting(settings, [&](const std::string& key, const std::string& value) {
    // Line keys go to the port settings, or for delimiter and terminator to the output record;
    // items and rate exist for the output only.
    if (SetLineKey(line, key, value)) return;
    if (key == "items") {
      SetItems(out, value);
    } else if (key == "rate") {
      // rate is looked up in milliseconds, e.g. 250 gives its index in kOutputRatesMs.
      out.RateIndex = static_cast<uint8_t>(IndexOfNumber(kOutputRatesMs, value, key));
    } else {
      args.Fail("unknown output setting " + key);
    }
  });
  ports.OutPort = port;
  ports.BaudIndex = baud;
  ports.DataBitsIndex = data;
  ports.StopBitsIndex = stop;
  ports.ParityIndex = parity;
  out.DelimiterIndex = static_cast<uint8_t>(delimiter);
  out.TerminatorIndex = static_cast<uint8_t>(terminator);
}

// Like SetOutput, but every key must be a line key and all fields belong to the one input record.
void SetInput(TSerialInCfg& in, const std::string& settings) {
  int port = in.Port, baud = in.BaudIndex, data = in.DataBitsIndex, stop = in.StopBitsIndex,
      parity = in.ParityIndex, delimiter = in.DelimiterIndex, terminator = in.TerminatorIndex;
  const Line line{&port, &baud, &data, &stop, &parity, &delimiter, &terminator};
  ForEachSetting(settings, [&](const std::string& key, const std::string& value) {
    if (!SetLineKey(line, key, value)) args.Fail("unknown input setting " + key);
  });
  in.Port = port;
  in.BaudIndex = static_cast<uint8_t>(baud);
  in.DataBitsIndex = static_cast<uint8_t>(data);
  in.StopBitsIndex = static_cast<uint8_t>(stop);
  in.ParityIndex = static_cast<uint8_t>(parity);
  in.DelimiterIndex = static_cast<uint8_t>(delimiter);
  in.TerminatorIndex = static_cast<uint8_t>(terminator);
}

// Drops leading spaces only, for printing table names.
std::string Trim(const char* text) {
  std::string s = text;
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

// Prints the settings as they stand at this point of the action list, turning indexes back into
// values, e.g. BaudIndex 2 prints kBaudRates[2], in the KEY=VALUE form of --output and --input.
void Show(const TPortSettings& ports, const TSerialOutCfg& out, const TSerialInSet& inputs) {
  std::printf("box port: %d\n", ports.DaqPort);
  std::string items;
  for (int k = 0; k < SelectionLength(out); ++k) {
    // Items are joined with ';' as --output items takes them, the time item printed as time.
    items += (k ? ";" : "") + (out.Selection[k] == kTimeItem ? std::string("time")
                                                            : std::to_string(out.Selection[k]));
  }
  std::printf("output: port=%d,baud=%d,data-bits=%d,stop-bits=%d,parity=%s,items=%s,rate=%d,"
              "delimiter=%s,terminator=%s\n",
              ports.OutPort, kBaudRates[ports.BaudIndex], ports.DataBitsIndex + kDataBitsBase,
              ports.StopBitsIndex + kStopBitsBase, Lower(kParityNames[ports.ParityIndex]).c_str(),
              items.empty() ? "none" : items.c_str(), kOutputRatesMs[out.RateIndex],
              Lower(Trim(kDelimiterNames[out.DelimiterIndex])).c_str(),
              Trim(kTerminatorNames[out.TerminatorIndex]).c_str());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const TSerialInCfg& in = inputs[i];
    std::printf("input %zu: port=%d,baud=%d,data-bits=%d,stop-bits=%d,parity=%s,delimiter=%s,"
                "terminator=%s\n",
                i + 1, in.Port, kBaudRates[in.BaudIndex], in.DataBitsIndex + kDataBitsBase,
                in.StopBitsIndex + kStopBitsBase, Lower(kParityNames[in.ParityIndex]).c_str(),
                Lower(Trim(kDelimiterNames[in.DelimiterIndex])).c_str(),
                Trim(kTerminatorNames[in.TerminatorIndex]).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quirlo;
  // Runs before the saver is built, since the saver is given ProgramFolder().
  InitProgramFolder(argc, argv);
  TSaver saver(ProgramFolder());
  // Each record starts from its default and is then loaded from the folder; a folder error ends
  // the program with status 1 before any action runs.
  TPortSettings ports = DefaultPortSettings();
  TSerialOutCfg out = DefaultSerialOutCfg();
  TSerialInSet inputs = DefaultSerialInSet();
  try {
    LoadPortSettings(saver, ports);
    LoadSerialOutCfg(saver, out);
    LoadSerialInSet(saver, inputs);
  } catch (const SettingsFolderError& e) {
    std::cerr << "quirlo-serial: " << e.what() << "\n";
    return 1;
  }

  // Only setting actions mark a change, so --show alone saves nothing.
  bool changed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&] { return args.Next(argc, argv, i); };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--show") {
      // Shows the state at its place in the list, e.g. it reflects an --output given before it but
      // not one given after.
      Show(ports, out, inputs);
    } else if (arg == "--box-port") {
      ports.DaqPort = static_cast<int32_t>(args.Integer(value(), "--box-port", 0, kMaxComPort));
      changed = true;
    } else if (arg == "--output") {
      SetOutput(ports, out, value());
      changed = true;
    } else if (arg == "--input") {
      // --input takes two values, the number and then its settings, read in that order by two
      // value() calls; inputs 1 to 8 are inputs[0] to inputs[7].
      const long n = args.Integer(value(), "--input", 1, 8);
      SetInput(inputs[static_cast<std::size_t>(n - 1)], value());
      changed = true;
    } else {
      args.Fail("unknown option " + arg);
    }
  }
  // The three records are saved only when something changed; && stops at the first failing save,
  // and the program then ends with status 1.
  if (changed && !(SavePortSettings(saver, ports) && SaveSerialOutCfg(saver, out) &&
                   SaveSerialInSet(saver, inputs))) {
    std::cerr << "quirlo-serial: the serial settings could not be saved in "
              << ProgramFolder().string() << "\n";
    return 1;
  }
  return 0;
}

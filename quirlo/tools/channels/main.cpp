// quirlo-channels: assigns Quirlo's data channels from the command line, the way the data
// channel assignment and the math editor do, and stores the channel table ("channels") and
// the math expressions ("math") in the program's folder. Used by the demonstration script so
// that a first run shows inputs, totals and math channels side by side.
//
// Run it while Quirlo is not running: Quirlo saves its own tables when it ends.
#include <cstdio>
#include <iostream>
#include <string>

#include "quirlo/acquisition/acquisition_state.h"
#include "quirlo/acquisition/app_settings.h"
#include "quirlo/acquisition/math_expressions.h"
#include "quirlo/acquisition/math_validation.h"
#include "quirlo/platform/program_folder.h"
#include "quirlo/store/saver.h"
#include "quirlo/tools/command_line.h"

namespace {

using namespace quirlo::acquisition;

// Printed by --help; the channel, input and position numbers in it start at 1.
const char kUsage[] =
    "usage: quirlo-channels [--home DIR] ACTION...\n"
    "  --channel N SOURCE    source of data channel N (1-24): analog:K (1-8), rate:K (1-6),\n"
    "                        total:K (1-6), digital:K (1-8), serial:S:P (input 1-8,\n"
    "                        position 1-128) or math:EXPRESSION (e.g. math:(ch1+ch2)/2)\n"
    "  --name N TEXT         name of channel N (at most 35 characters)\n"
    "  --units N TEXT        units of channel N (at most 35 characters)\n"
    "  --show                print every channel's name, units, source and expression\n"
    "Actions run in the order given; the tables are saved once at the end.\n";

const quirlo::tools::CommandLine args("quirlo-channels", kUsage);

// Turns the 1-based number 0-based: "24" becomes 23.
int ChannelOf(const std::string& text, const char* option) {
  return static_cast<int>(args.Integer(text, option, 1, kChannelCount)) - 1;
}

std::string TextOf(const std::string& text, const char* option) {
  // The limit applies to the text's length in bytes.
  if (text.size() > kChannelTextEditLimit) {
    args.Fail(std::string(option) + " takes at most 35 characters");
  }
  return text;
}

// "kind:index" into the stored kind and 0-based index; math sources store their expression.
void Assign(TChannelDef& def, TMathExpressions& math, int channel, const std::string& source) {
  // Splits at the first colon only, so the rest keeps any further colons: "serial:2:17" gives kind
  // "serial" and rest "2:17".
  const auto colon = source.find(':');
  if (colon == std::string::npos) args.Fail("a source is KIND:VALUE, not \"" + source + "\"");
  const std::string kind = source.substr(0, colon);
  const std::string rest = source.substr(colon + 1);
  // Both start at 0; a math source keeps index 0, because nothing below sets it.
  int32_t stored = 0;
  int32_t index = 0;
  if (kind == "analog") {
    stored = static_cast<int32_t>(TSourceKind::Analog);
    index = static_cast<int32_t>(args.Integer(rest, "analog", 1, kAnalogInputs)) - 1;
  } else if (kind == "rate" || kind == "total") {
    // Rate and total sources share the range of frequency inputs.
    stored = static_cast<int32_t>(kind == "rate" ? TSourceKind::Rate : TSourceKind::Total);
    index = static_cast<int32_t>(args.Integer(rest, kind.c_str(), 1, kRateInputs)) - 1;
  } else if (kind == "digital") {
    stored = static_cast<int32_t>(TSourceKind::Digital);
    index = static_cast<int32_t>(args.Integer(rest, "digital", 1, kDigitalInputs)) - 1;
  } else if (kind == "serial") {
    const auto second = rest.find(':');
    if (second == std::string::npos) args.Fail("a serial source is serial:INPUT:POSITION");
    const int input = static_cast<int>(args.Integer(rest.substr(0, second), "serial", 1, kSerialInputs));
    // Each serial input has its own stored kind, and the position becomes the index: "serial:2:17"
    // stores KindOfSerialInput(1) with index 16.
    stored = KindOfSerialInput(input - 1);
    index = static_cast<int32_t>(args.Integer(rest.substr(second + 1), "position", 1, kSerialPositions)) - 1;
  } else if (kind == "math") {
    // Normalized first, so the length limit and the check both apply to the normalized text, and
    // that text is what gets stored.
    const std::string text = NormalizeMathText(rest);
    if (text.size() > kMathTextLimit) args.Fail("an expression takes at most 79 characters");
    const TMathCheck check = CheckMathExpression(text);
    if (check != TMathCheck::Ok) args.Fail(std::string(MathCheckMessage(check)) + " (" + rest + ")");
    stored = static_cast<int32_t>(TSourceKind::Math);
    // Stored before the definition's fields are written below.
    math.SetExpression(channel, text);
  } else {
    args.Fail("unknown source kind \"" + kind + "\"");
  }
  def.SourceKind = stored;
  def.SourceIndex = index;
  // Here IsMath is derived from the kind rather than set on its own.
  def.IsMath = stored == static_cast<int32_t>(TSourceKind::Math) ? 1 : 0;
  // As in the assignment dialog: a channel that is no longer math loses its expression.
  if (!def.IsMath) math.ClearExpression(channel);
}

// The reverse of Assign, used for printing; indexes are shown 1-based again.
std::string SourceText(const TChannelDef& def) {
  const int32_t kind = def.SourceKind;
  const int n = def.SourceIndex + 1;
  switch (static_cast<TSourceKind>(kind)) {
    case TSourceKind::Analog: return "analog:" + std::to_string(n);
    case TSourceKind::Rate: return "rate:" + std::to_string(n);
    case TSourceKind::Total: return "total:" + std::to_string(n);
    case TSourceKind::Digital: return "digital:" + std::to_string(n);
    // Prints only the kind; Show appends the expression itself.
    case TSourceKind::Math: return "math";
    default: break;
  }
  // Kinds outside the named cases are tried as serial kinds; a negative result means none of them
  // matched, printed as "none".
  const int serial = SerialInputOfKind(kind);
  if (serial >= 0) return "serial:" + std::to_string(serial + 1) + ":" + std::to_string(n);
  return "none";
}

void Show(const TChannelTable& table, const TMathExpressions& math) {
  for (int i = 0; i < kChannelCount; ++i) {
    const TChannelDef& def = table[i];
    // Name and Units are fixed fields read through FieldText.
    std::string line = "channel " + std::to_string(i + 1) + ": \"" + FieldText(def.Name) +
                       "\" [" + FieldText(def.Units) + "] " + SourceText(def);
    if (def.SourceKind == static_cast<int32_t>(TSourceKind::Math)) {
      line += " " + math.ExpressionText(i);
    }
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quirlo;
  InitProgramFolder(argc, argv);
  TAcquisitionState state;
  TSaver saver(ProgramFolder());
  TChannelTable table = DefaultChannelTable();
  TMathExpressions math(state);
  // A broken settings folder ends the tool with status 1 before any action runs, so nothing is
  // changed.
  try {
    LoadChannelTable(saver, table);
    math.Load(saver);
  } catch (const SettingsFolderError& e) {
    std::cerr << "quirlo-channels: " << e.what() << "\n";
    return 1;
  }

  bool changed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&] { return args.Next(argc, argv, i); };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--show") {
      // Shows the tables as they stand at this point, including the effect of earlier actions.
      Show(table, math);
    } else if (arg == "--channel") {
      const int channel = ChannelOf(value(), "--channel");
      // The second argument is the source; the channel index picks both the table row and the
      // expression slot.
      Assign(table[channel], math, channel, value());
      changed = true;
    } else if (arg == "--name" || arg == "--units") {
      const int channel = ChannelOf(value(), arg.c_str());
      const std::string text = TextOf(value(), arg.c_str());
      // The option name chooses which of the two fields gets the text.
      SetFieldText(arg == "--name" ? table[channel].Name : table[channel].Units, text);
      changed = true;
    } else {
      args.Fail("unknown option " + arg);
    }
  }
  // The channel table is saved first; if that fails, saving the math expressions is not attempted,
  // and either failure gives the same message and status 1.
  if (changed && !(SaveChannelTable(saver, table) && math.Save(saver))) {
    std::cerr << "quirlo-channels: the channel tables could not be saved in "
              << ProgramFolder().string() << "\n";
    return 1;
  }
  return 0;
}

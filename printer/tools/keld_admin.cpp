// keld-admin: sets up and inspects KELD printers of a machine root through the driver's
// configuration module, as the print system does.
//
//   keld-admin [--root DIR] install --model M --name P
//   keld-admin [--root DIR] list
//   keld-admin [--root DIR] options P [duplex=on|off] [finisher=on|off] [hdd=on|off] [trays=N]
//   keld-admin [--root DIR] caps P
//   keld-admin [--root DIR] settings P [--in FILE] [--set field=value]... [--out FILE]
//   keld-admin [--root DIR] convert P --to 188|212|220 [--in FILE] [--out FILE]
//   keld-admin [--root DIR] language [--set ID | --clear]
//   keld-admin [--root DIR] event P init|cache
#include "keld_host.h"

#include <keld/data_layer.h>
#include <keld/data_role.h>
#include <keld/devmode_fields.h>
#include <keld/model_files.h>
#include <keld/model_layout.h>
#include <keld/paper_tables.h>

#include <win32/text.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace keld::host {
namespace {

// Printed for a malformed command line. Status 2 keeps usage errors apart from failures, which
// return 1 through Fail.
int Usage() {
  std::fprintf(stderr,
               "usage: keld-admin [--root DIR] COMMAND\n"
               "  install --model M --name P     install a printer of model M named P\n"
               "  list                           printers, drivers and printer data\n"
               "  options P [duplex=on|off] [finisher=on|off] [hdd=on|off] [trays=N]\n"
               "  caps P                         the printer's choices and capabilities\n"
               "  settings P [--in F] [--set field=value]... [--out F]\n"
               "  convert P --to 188|212|220 [--in F] [--out F]\n"
               "  language [--set ID | --clear]\n"
               "  event P init|cache\n");
  return 2;
}

// Every command failure ends here, with the message on stderr and exit status 1.
int Fail(std::string const& error) {
  std::fprintf(stderr, "keld-admin: %s\n", error.c_str());
  return 1;
}

bool ReadFile(std::string const& path, std::vector<BYTE>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  // Reads the whole file as raw bytes, so an empty file gives an empty vector and still counts as
  // read.
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(std::string const& path, void const* data, std::size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(static_cast<char const*>(data), std::streamsize(size));
  // The stream's state after the write shows whether opening or writing failed.
  return bool(file);
}

// A list of choices in the manner of lpoptions -l: the default marked with '*'.
void PrintChoices(char const* label, std::vector<std::string> const& names, int defaultIndex) {
  std::printf("%s:", label);
  for (std::size_t i = 0; i < names.size(); ++i)
    std::printf("%s %s%s", i ? "," : "", int(i) == defaultIndex ? "*" : "", names[i].c_str());
  std::printf("\n");
}

int Caps(Host const& host, Printer const& printer) {
  std::string error;
  QVDEVMODE record{};
  // The printer's default record, asked for with no input, supplies the paper, source and quality
  // to be marked.
  if (!printer.Settings(nullptr, record, error)) return Fail(error);
  auto const papers = printer.Words(DC_PAPERS);
  auto const paperNames = printer.Names(DC_PAPERNAMES, CCHPAPERNAME);
  std::vector<std::string> names;
  int selected = -1;
  for (std::size_t i = 0; i < paperNames.size(); ++i) {
    names.push_back(win32::to_utf8(paperNames[i]));
    // Names and codes come from separate queries, so a name past the count of codes is never
    // marked.
    if (i < papers.size() && papers[i] == WORD(record.dm.dmPaperSize)) selected = int(i);
  }
  PrintChoices("Paper", names, selected);
  auto const bins = printer.Words(DC_BINS);
  auto const binNames = printer.Names(DC_BINNAMES, CCHBINNAME);
  names.clear();
  selected = -1;
  for (std::size_t i = 0; i < binNames.size(); ++i) {
    names.push_back(win32::to_utf8(binNames[i]));
    if (i < bins.size() && bins[i] == WORD(record.dm.dmDefaultSource)) selected = int(i);
  }
  PrintChoices("Source", names, selected);
  // Qualities from the model data: each code with a resolution slot of its own.
  SetDataDirectory(win32::to_utf16(host.DriverFolder().string() + "/"));
  SetDataRole(DataRole::Rendering);
  std::u16string const model = win32::to_utf16(printer.Model());
  GetBinaryFileDataEx(model.c_str(), nullptr, FALSE);
  names.clear();
  selected = -1;
  if (ModelRecord const* info = GetPrinterInfo(model.c_str())) {
    // Codes -4 to -1 map to QualityType[0] to [3]. A slot outside the resolution table, such as
    // -1, leaves that code out.
    for (int code = -4; code <= -1; ++code) {
      int const slot = info->QualityType[code + 4];
      if (slot < 0 || slot >= int(std::size(kResolutionTable))) continue;
      // selected is set before the push, so it indexes the name about to be added.
      if (code == record.dm.dmPrintQuality) selected = int(names.size());
      names.push_back(std::to_string(code) + " (" + std::to_string(kResolutionTable[slot].dpi) + " dpi)");
    }
  }
  PrintChoices("Quality", names, selected);
  // 1 prints yes and 0 prints no; any other answer, including an error value, prints "-".
  auto yes = [](DWORD v) { return v == 1 ? "yes" : v == 0 ? "no" : "-"; };
  DWORD const minimum = printer.Capability(DC_MINEXTENT, nullptr), maximum = printer.Capability(DC_MAXEXTENT, nullptr);
  std::printf("Duplex: %s\n", yes(printer.Capability(DC_DUPLEX, nullptr)));
  std::printf("Staple: %s\n", yes(printer.Capability(DC_STAPLE, nullptr)));
  std::printf("Collate: %s\n", yes(printer.Capability(DC_COLLATE, nullptr)));
  std::printf("Color: %s\n", yes(printer.Capability(DC_COLORDEVICE, nullptr)));
  std::printf("Copies: %u\n", printer.Capability(DC_COPIES, nullptr));
  std::printf("PrintRate: %u ppm\n", printer.Capability(DC_PRINTRATEPPM, nullptr));
  std::printf("Orientation: %u\n", printer.Capability(DC_ORIENTATION, nullptr));
  std::printf("TrueType: %u\n", printer.Capability(DC_TRUETYPE, nullptr));
  // The low word holds the width and the high word the length, in tenths of a millimetre.
  // 0x0BB80834 prints 210.0 x 300.0 mm.
  std::printf("CustomSize: %.1f x %.1f mm to %.1f x %.1f mm\n", (minimum & 0xFFFF) / 10.0, (minimum >> 16) / 10.0,
              (maximum & 0xFFFF) / 10.0, (maximum >> 16) / 10.0);
  std::printf("Record: %u + %u bytes, version 0x%04X, driver 0x%04X\n", printer.Capability(DC_SIZE, nullptr),
              printer.Capability(DC_EXTRA, nullptr), printer.Capability(DC_VERSION, nullptr),
              printer.Capability(DC_DRIVER, nullptr));
  return 0;
}

int Settings(Printer const& printer, std::vector<std::string> const& args) {
  std::string in, out, error;
  std::vector<std::string> sets;
  // Each option needs a value after it, and a lone flag or an unknown word gives usage.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--in" && i + 1 < args.size()) in = args[++i];
    else if (args[i] == "--out" && i + 1 < args.size()) out = args[++i];
    else if (args[i] == "--set" && i + 1 < args.size()) sets.push_back(args[++i]);
    else return Usage();
  }
  std::vector<BYTE> input;
  if (!in.empty() && !ReadFile(in, input)) return Fail("cannot read " + in);
  QVDEVMODE record{};
  // With --in the file's record is the input. Without it, the module returns the printer's
  // default.
  if (!printer.Settings(in.empty() ? nullptr : &input, record, error)) return Fail(error);
  if (!sets.empty()) {
    for (auto const& set : sets) {
      auto const equal = set.find('=');
      DevmodeField const* field = FindDevmodeField(set.substr(0, equal));
      // When '=' is missing, substr takes the whole argument, so the full text is reported as an
      // unknown field even when it names one.
      if (equal == std::string::npos || !field) return Fail("no field \"" + set.substr(0, equal) + "\"");
      // Sets apply to the record in order, and a later set of the same field overwrites an earlier
      // one.
      if (!ParseDevmodeField(record, *field, set.substr(equal + 1))) return Fail("bad value in \"" + set + "\"");
    }
    // The changed record goes through the module again, as an application's would.
    auto const* bytes = reinterpret_cast<BYTE const*>(&record);
    std::vector<BYTE> const changed(bytes, bytes + sizeof record);
    // The module's answer replaces the record, so the printed values are the ones it accepted.
    if (!printer.Settings(&changed, record, error)) return Fail(error);
  }
  for (auto const& field : DevmodeFields())
    std::printf("%s = %s\n", field.name, FormatDevmodeField(record, field).c_str());
  // The record is written in full, sizeof QVDEVMODE bytes, whatever the input's length was.
  if (!out.empty() && !WriteFile(out, &record, sizeof record)) return Fail("cannot write " + out);
  return 0;
}

int Convert(Printer const& printer, std::vector<std::string> const& args) {
  std::string in, out, error;
  int to = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // atoi yields 0 for a non-numeric value, and WORD(to) later keeps only the low 16 bits.
    if (args[i] == "--to" && i + 1 < args.size()) to = std::atoi(args[++i].c_str());
    else if (args[i] == "--in" && i + 1 < args.size()) in = args[++i];
    else if (args[i] == "--out" && i + 1 < args.size()) out = args[++i];
    else return Usage();
  }
  std::vector<BYTE> input;
  if (!in.empty()) {
    if (!ReadFile(in, input)) return Fail("cannot read " + in);
  } else {
    // Without --in, the printer's default record is converted at its full size.
    QVDEVMODE record{};
    if (!printer.Settings(nullptr, record, error)) return Fail(error);
    auto const* bytes = reinterpret_cast<BYTE const*>(&record);
    input.assign(bytes, bytes + sizeof record);
  }
  std::vector<BYTE> output;
  if (!printer.Convert(input, WORD(to), output, error)) return Fail(error);
  // The output starts with a DEVMODEW header whose size fields describe the layout produced.
  auto const* dm = reinterpret_cast<DEVMODEW const*>(output.data());
  std::printf("dmSize = %u\ndmDriverExtra = %u\ndmSpecVersion = 0x%04X\nbytes = %zu\n", dm->dmSize, dm->dmDriverExtra,
              dm->dmSpecVersion, output.size());
  if (!out.empty() && !WriteFile(out, output.data(), output.size())) return Fail("cannot write " + out);
  return 0;
}

int Options(Printer const& printer, std::vector<std::string> const& args) {
  WORD options = 0, sources = 0;
  // Starts from the stored values, so the arguments change only the named bits and the tray count.
  printer.Options(options, sources);
  std::map<std::string, WORD> const bits{{"finisher", kOptionFinisher}, {"hdd", kOptionHdd}, {"duplex", kOptionDuplex}};
  for (auto const& arg : args) {
    auto const equal = arg.find('=');
    std::string const key = arg.substr(0, equal), value = equal == std::string::npos ? "" : arg.substr(equal + 1);
    if (auto bit = bits.find(key); bit != bits.end() && (value == "on" || value == "off")) {
      // on sets the bit and off clears it, and the other bits stay as they were.
      options = WORD(value == "on" ? options | bit->second : options & ~bit->second);
    } else if (key == "trays" && value.size() == 1 && value[0] >= '0' && value[0] <= '4') {
      // A single digit 0 to 4 goes into the low byte of sources and the high byte is kept: 0x0102
      // with trays=3 becomes 0x0103.
      sources = WORD((sources & ~0xFF) | (value[0] - '0'));
    } else {
      return Fail("unknown option \"" + arg + "\"");
    }
  }
  std::string error;
  // With no arguments nothing is written and the current values are only printed.
  if (!args.empty() && !printer.SetOptions(options, sources, error)) return Fail(error);
  std::printf("duplex=%s finisher=%s hdd=%s trays=%d\n", options & kOptionDuplex ? "on" : "off",
              options & kOptionFinisher ? "on" : "off", options & kOptionHdd ? "on" : "off", sources & 0xFF);
  return 0;
}

int Run(std::vector<std::string> args) {
  std::string root;
  // --root is recognised only as the first two arguments.
  if (args.size() >= 2 && args[0] == "--root") {
    root = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return Usage();
  Host host(root);
  std::string const command = args[0];
  std::string error;
  if (command == "install") {
    std::string model, name;
    // Arguments are read in pairs, so a trailing odd argument is ignored.
    for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
      if (args[i] == "--model") model = args[i + 1];
      else if (args[i] == "--name") name = args[i + 1];
      else return Usage();
    }
    if (model.empty()) return Usage();
    if (name.empty()) name = model;
    if (!host.Install(model, name, error)) return Fail(error);
    std::printf("installed \"%s\" (%s) in %s\n", name.c_str(), model.c_str(), host.root().c_str());
    return 0;
  }
  if (command == "list") {
    for (auto const& driver : host.DriverNames()) std::printf("driver %s\n", driver.c_str());
    for (auto const& name : host.PrinterNames()) {
      std::printf("printer %s\n", name.c_str());
      for (auto const& [key, value] : host.PrinterData(name)) std::printf("  %s = %s\n", key.c_str(), value.c_str());
    }
    return 0;
  }
  if (command == "language") {
    if (args.size() == 3 && args[1] == "--set") {
      // stoul throws on a non-number, and main turns that into a message and status 1.
      if (!host.SetLanguage(DWORD(std::stoul(args[2])), error)) return Fail(error);
    } else if (args.size() == 2 && args[1] == "--clear") {
      if (!host.ClearLanguage(error)) return Fail(error);
    } else if (args.size() != 1) {
      return Usage();
    }
    DWORD const language = host.Language();
    // Language returns 0 when there is no value, so 0 prints as none.
    std::printf("LanguageID = %s\n", language ? std::to_string(language).c_str() : "(none)");
    return 0;
  }
  // The remaining commands all take a printer name as their first argument.
  if (args.size() < 2) return Usage();
  auto printer = host.Open(args[1], error);
  if (!printer) return Fail(error);
  std::vector<std::string> const rest(args.begin() + 2, args.end());
  if (command == "options") return Options(*printer, rest);
  // caps takes no further arguments.
  if (command == "caps") return rest.empty() ? Caps(host, *printer) : Usage();
  if (command == "settings") return Settings(*printer, rest);
  if (command == "convert") return Convert(*printer, rest);
  if (command == "event" && rest.size() == 1 && (rest[0] == "init" || rest[0] == "cache")) {
    if (!printer->Event(rest[0] == "init" ? PRINTER_EVENT_INITIALIZE : PRINTER_EVENT_CACHE_REFRESH, error))
      return Fail(error);
    std::printf("event %s sent to \"%s\"\n", rest[0].c_str(), args[1].c_str());
    return 0;
  }
  return Usage();
}

}  // namespace
}  // namespace keld::host

int main(int argc, char** argv) {
  // Exceptions, such as stoul's or a filesystem error, become a message and status 1.
  try {
    return keld::host::Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (std::exception const& e) {
    std::fprintf(stderr, "keld-admin: %s\n", e.what());
    return 1;
  }
}

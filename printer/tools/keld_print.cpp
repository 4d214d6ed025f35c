// keld-print: prints a test page or a PNG/JPEG image on a KELD printer of a machine root, as
// an application does: CreateDCW, StartDocW, StartPage … EndPage, EndDoc. The job that KELD_UM
// writes goes to a file or to standard output.
//
//   keld-print [--root DIR] [--model M | --printer P] (--test-page | FILE.png | FILE.jpg)
//              [-o FILE|-] [--png PREVIEW] [--copies N] [--duplex long|short] [--paper NAME]
//              [--landscape] [--mono] [--raster] [--dpi 300|600|1200] [--bands N]
//
// Colour models print in colour unless --mono. --dpi picks the model's plain print quality of
// that resolution; --bands sets the printer's band count of raster pages.
//
// The first use of a root installs the data set and KELD_UM into its driver folder, builds
// the model caches (what the configuration module does when a printer is installed) and adds a
// printer named after the model. --png saves each page as the engine drew it, through the
// preview driver KELDPREVIEW (page 1 in PREVIEW, page n in PREVIEW's name with "-n").
#include "keld_print_page.h"
#include "keld_print_setup.h"

#include <win32/error.h>
#include <win32/text.h>
#include <win32/wingdi.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace keld::print {
namespace {

struct Options {
  std::string root;
  std::string model = "Zozarad CP-3300D";
  std::string printer;
  bool testPage = false;
  std::string imageFile;
  std::string output = "-";
  std::string preview;
  JobChoices choices;
};

int Usage(char const* message) {
  std::fprintf(stderr,
               "keld-print: %s\n"
               "usage: keld-print [--root DIR] [--model M | --printer P] (--test-page | FILE.png | FILE.jpg)\n"
               "                  [-o FILE|-] [--png PREVIEW] [--copies N] [--duplex long|short] [--paper NAME]\n"
               "                  [--landscape] [--mono] [--raster] [--dpi 300|600|1200] [--bands N]\n",
               message);
  return 2;
}

std::optional<Options> Parse(int argc, char** argv, std::string& error) {
  Options o;
  auto value = [&](int& i) -> char const* {
    if (i + 1 >= argc) {
      error = std::string(argv[i]) + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string const a = argv[i];
    char const* v = nullptr;
    if (a == "--root") { if (!(v = value(i))) return std::nullopt; o.root = v; }
    else if (a == "--model") { if (!(v = value(i))) return std::nullopt; o.model = v; }
    else if (a == "--printer") { if (!(v = value(i))) return std::nullopt; o.printer = v; }
    else if (a == "-o") { if (!(v = value(i))) return std::nullopt; o.output = v; }
    else if (a == "--png") { if (!(v = value(i))) return std::nullopt; o.preview = v; }
    else if (a == "--paper") { if (!(v = value(i))) return std::nullopt; o.choices.paper = v; }
    else if (a == "--copies") {
      if (!(v = value(i))) return std::nullopt;
      char* end = nullptr;
      long const n = std::strtol(v, &end, 10);
      if (*end || n < 1 || n > 999) { error = "--copies takes a number from 1 to 999"; return std::nullopt; }
      o.choices.copies = int(n);
    } else if (a == "--duplex") {
      if (!(v = value(i))) return std::nullopt;
      std::string const d = v;
      if (d != "long" && d != "short") { error = "--duplex takes long or short"; return std::nullopt; }
      o.choices.duplex = d == "long" ? 2 : 3;
    } else if (a == "--dpi") {
      if (!(v = value(i))) return std::nullopt;
      std::string const d = v;
      if (d != "300" && d != "600" && d != "1200") { error = "--dpi takes 300, 600 or 1200"; return std::nullopt; }
      o.choices.dpi = std::stoi(d);
    } else if (a == "--bands") {
      if (!(v = value(i))) return std::nullopt;
      char* end = nullptr;
      long const n = std::strtol(v, &end, 10);
      if (*end || n < 1 || n > 8) { error = "--bands takes a number from 1 to 8"; return std::nullopt; }
      o.choices.bands = int(n);
    } else if (a == "--landscape") o.choices.landscape = true;
    else if (a == "--mono") o.choices.mono = true;
    else if (a == "--raster") o.choices.raster = true;
    else if (a == "--test-page") o.testPage = true;
    else if (!a.empty() && a[0] == '-') { error = "unknown option " + a; return std::nullopt; }
    else if (o.imageFile.empty()) o.imageFile = a;
    else { error = "one image at a time"; return std::nullopt; }
  }
  if (o.testPage == !o.imageFile.empty()) {
    error = "give --test-page or one image file";
    return std::nullopt;
  }
  return o;
}

// Prints the page(s) on an open device context; the job goes to `outputFile`.
bool PrintPages(HDC dc, std::u16string const& docName, std::u16string const& outputFile, Options const& o,
                Image const* image, std::string& error) {
  DOCINFOW doc{sizeof(DOCINFOW), docName.c_str(), outputFile.c_str(), nullptr, 0};
  if (StartDocW(dc, &doc) <= 0) {
    error = "the printer refused the document (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  if (StartPage(dc) <= 0) {
    error = "the page could not be started (error " + std::to_string(GetLastError()) + ")";
    AbortDoc(dc);
    return false;
  }
  // Every drawing call must succeed: a page with parts missing is no print. (The HP-GL/2 mode
  // of the driver does not draw yet; --raster prints such a model in raster mode.)
  bool const drawn = o.testPage ? DrawTestPage(dc) : DrawImagePage(dc, *image);
  if (!drawn || EndPage(dc) <= 0) {
    error = drawn ? "the page could not be sent (error " + std::to_string(GetLastError()) + ")"
                  : "the driver did not draw the page (in HP-GL/2 mode try --raster)";
    AbortDoc(dc);
    return false;
  }
  if (EndDoc(dc) <= 0) {
    error = "the job could not be finished (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

int Run(Options const& o) {
  std::string error;
  std::optional<Image> image;
  if (!o.testPage) {
    image = LoadImage(o.imageFile, error);
    if (!image) {
      std::fprintf(stderr, "keld-print: %s\n", error.c_str());
      return 1;
    }
  }
  Machine machine(o.root);
  std::string const printerName = o.printer.empty() ? o.model : o.printer;
  if (!machine.Prepare(o.model, printerName, !o.printer.empty(), error)) {
    std::fprintf(stderr, "keld-print: %s\n", error.c_str());
    return 1;
  }
  std::u16string const printer = win32::to_utf16(printerName);
  std::vector<BYTE> devmode;
  if (!machine.JobSettings(printer, o.choices, devmode, error)) {
    std::fprintf(stderr, "keld-print: %s\n", error.c_str());
    return 1;
  }
  HDC dc = CreateDCW(nullptr, printer.c_str(), nullptr, reinterpret_cast<DEVMODEW const*>(devmode.data()));
  if (!dc) {
    std::fprintf(stderr, "keld-print: cannot open printer \"%s\" (model \"%s\", data in %s): error %d\n",
                 printerName.c_str(), machine.ModelOf(printer).c_str(), machine.DriverFolder().c_str(),
                 int(GetLastError()));
    return 1;
  }
  bool const toStdout = o.output == "-";
  std::filesystem::path const output =
      toStdout ? machine.Root() / "keld-print-stdout.prn" : std::filesystem::absolute(o.output);
  std::filesystem::remove(output);
  std::u16string const docName = o.testPage ? u"KELD test page" : win32::to_utf16(o.imageFile);
  bool ok = PrintPages(dc, docName, win32::to_utf16(output.string()), o, image ? &*image : nullptr, error);
  int const width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
  int const dpi = GetDeviceCaps(dc, LOGPIXELSX);
  DeleteDC(dc);
  if (!ok) {
    std::fprintf(stderr, "keld-print: %s\n", error.c_str());
    std::filesystem::remove(output);
    return 1;
  }
  if (toStdout) {
    std::ifstream in(output, std::ios::binary);
    std::cout << in.rdbuf();
    std::cout.flush();
    in.close();
    std::filesystem::remove(output);
  }
  if (!o.preview.empty()) {
    HDC preview = machine.PreviewDC(width, height, dpi, std::filesystem::absolute(o.preview), error);
    std::filesystem::path const sink = machine.Root() / "keld-print-preview.prn";
    if (!preview || !PrintPages(preview, docName, win32::to_utf16(sink.string()), o, image ? &*image : nullptr, error)) {
      if (preview) DeleteDC(preview);
      std::fprintf(stderr, "keld-print: the preview was not written: %s\n", error.c_str());
      return 1;
    }
    DeleteDC(preview);
    std::filesystem::remove(sink);
  }
  return 0;
}

}  // namespace
}  // namespace keld::print

int main(int argc, char** argv) {
  std::string error;
  auto options = keld::print::Parse(argc, argv, error);
  if (!options) return keld::print::Usage(error.c_str());
  return keld::print::Run(*options);
}

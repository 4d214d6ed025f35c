// keld-pcldump FILE [--png PREFIX]: shows what a print job holds. Lists the stream item by
// item (offset, kind, command and what it means; PJL lines; HP-GL/2 instructions; data sizes),
// then one summary line per page; with --png writes each page as PREFIX-<n>.png, the planes'
// inks subtracted from white. Problems found in the stream are listed where they occur and
// make the exit status 1; a file that cannot be read or written gives 2.
#include <pcl_decode.h>

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace keld::pcl;

int Usage() {
  std::fprintf(stderr, "usage: keld-pcldump FILE [--png PREFIX] [--zero-seeds]\n");
  return 2;
}

// Control bytes shown by name, the rest as they are; long texts shortened.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 60)) {
    if (c == '\f') out += "<FF>";
    else if (c == '\r') out += "<CR>";
    else if (c == '\n') out += "<LF>";
    else if (c == 0x1b) out += "<ESC>";
    else if (std::uint8_t(c) < 32 || std::uint8_t(c) > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", unsigned(std::uint8_t(c)));
      out += hex;
    } else out += c;
  }
  if (text.size() > 60) out += "...";
  return out;
}

void List(Token const& t) {
  std::printf("%08zx ", t.offset);
  switch (t.kind) {
    case TokenKind::Uel:
      std::printf("UEL\n");
      break;
    case TokenKind::Pjl:
      std::printf("PJL   %s%s\n", Printable(t.text).c_str(), t.complete ? "" : "  (no line feed)");
      break;
    case TokenKind::Pcl: {
      std::string line = "ESC" + t.Command();
      std::string_view const meaning = Meaning(t);
      std::printf("PCL   %-16s %.*s", line.c_str(), int(meaning.size()), meaning.data());
      if (t.letter == 'W' || (t.prefix == "&p" && t.letter == 'X')) std::printf(" (%zu bytes)", t.data.size());
      std::printf("\n");
      break;
    }
    case TokenKind::Text:
      std::printf("TEXT  %s\n", Printable(t.text).c_str());
      break;
    case TokenKind::Gl2:
      std::printf("GL2   %s%s\n", t.prefix.c_str(), Printable(t.text).c_str());
      break;
    case TokenKind::Error:
      std::printf("ERROR %s\n", t.text.c_str());
      break;
  }
}

double Coverage(Page const& page, int plane) {
  if (page.width == 0 || page.height == 0) return 0;
  std::size_t ink = 0;
  for (std::uint8_t b : page.plane[std::size_t(plane)]) ink += std::size_t(__builtin_popcount(b));
  return 100.0 * double(ink) / (double(page.width) * double(page.height));
}

bool WritePng(Page const& page, std::string const& file) {
  if (page.width == 0 || page.height == 0) return true;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, page.width, page.height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return false;
  }
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  int const stride = cairo_image_surface_get_stride(image);
  // Straight from the planes (a 1200-dpi page would double its memory as an RGB copy).
  for (int y = 0; y < page.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
    for (int x = 0; x < page.width; ++x) row[x] = page.Colour(x, y);
  }
  cairo_surface_mark_dirty(image);
  bool const ok = cairo_surface_write_to_png(image, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(image);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file, prefix;
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i];
    if (arg == "--png" && i + 1 < argc) prefix = argv[++i];
    else if (arg == "--zero-seeds") options.seedRule = SeedRule::ZeroAtBlock;
    else if (!arg.empty() && arg[0] != '-' && file.empty()) file = arg;
    else return Usage();
  }
  if (file.empty()) return Usage();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "keld-pcldump: cannot open %s: %s\n", file.c_str(), std::strerror(errno));
    return 2;
  }
  std::string const bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Stream const stream = Decode(bytes, options);

  for (Token const& t : stream.tokens) List(t);
  int status = stream.errors.empty() ? 0 : 1;
  for (std::size_t i = 0; i < stream.pages.size(); ++i) {
    Page const& page = stream.pages[i];
    std::printf("page %zu: %d x %d pixels, %d dpi, %d plane%s, %d raster area%s", i + 1, page.width, page.height,
                page.resolution, page.planes, page.planes == 1 ? "" : "s", page.blocks, page.blocks == 1 ? "" : "s");
    if (page.planes == 3)
      std::printf(", ink C %.1f%% M %.1f%% Y %.1f%%", Coverage(page, 0), Coverage(page, 1), Coverage(page, 2));
    else if (page.planes == 1)
      std::printf(", ink K %.1f%%", Coverage(page, 0));
    std::printf("\n");
    for (std::string const& note : page.notes) std::printf("  note: %s\n", note.c_str());
    if (!prefix.empty()) {
      std::string const png = prefix + "-" + std::to_string(i + 1) + ".png";
      if (!WritePng(page, png)) {
        std::fprintf(stderr, "keld-pcldump: cannot write %s\n", png.c_str());
        status = 2;
      }
    }
  }
  std::printf("%zu page%s, %zu PJL line%s, %zu problem%s\n", stream.pages.size(), stream.pages.size() == 1 ? "" : "s",
              stream.pjl.size(), stream.pjl.size() == 1 ? "" : "s", stream.errors.size(),
              stream.errors.size() == 1 ? "" : "s");
  return status;
}

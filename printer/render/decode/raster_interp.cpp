// The raster interpreter: plays the PCL tokens as a colour page printer would and collects
// each page's planes.
//
// Raster graphics: ESC "*r#S" (width in pixels), "*r#T" (height in rows), "*r#U" (-3: three
// planes, cyan, magenta, yellow; 1: one black plane), "*r#A" (start at the left edge, or at
// the cursor for 1), "*b#M" (row method), "*b#V" / "*b#W" (a plane row / the last plane of a
// row), "*b#Y" (skip rows), "*r#C" / "*rB" (end). The cursor moves by "*p#X" / "*p#Y" in
// units of ESC "&u#D", raster data lands in dots of ESC "*t#R".
//
// Adaptive compression (method 5) carries whole blocks in one "*b#W": entries of a method
// byte and a 16-bit length, then the data; the entries feed the planes in turn (plane 1, 2,
// 3, 1, ...). Method 4 is that many empty plane rows, method 5 that many copies of the seed,
// which is the previous row of the same plane. Seeds start at zero with each raster area.
//
// A page ends at a form feed, at ESC "E", at a UEL and at the end of the stream.
#include "pcl_decode.h"
#include "row_decode.h"

#include <algorithm>
#include <cstring>

namespace keld::pcl {

namespace {

constexpr long kMaxWidth = 1 << 18;  // pixels of one raster row
constexpr long kMaxPlace = 1 << 22;  // pixels from the page's corner to a raster area
constexpr long kMaxResolution = 9600;

struct Block {
  long x = 0;  // pixels
  long y = 0;
  std::size_t rowBytes = 0;
  long rows = 0;
  int planes = 1;
  std::array<Bytes, 3> plane;
};

class Interpreter {
 public:
  Interpreter(Options const& options, Stream& out) : options_(options), out_(out) {}

  void Run() {
    for (Token const& t : out_.tokens) {
      switch (t.kind) {
        case TokenKind::Uel:
          EndPage();
          Reset();
          break;
        case TokenKind::Pcl:
          Command(t);
          break;
        case TokenKind::Text:
          for (char c : t.text) {
            if (c == '\f') EndPage();
            else if (std::uint8_t(c) >= 32) marked_ = true;
          }
          break;
        case TokenKind::Gl2:
          if (t.prefix == "PG") EndPage();
          else if (t.prefix != "IN" && t.prefix != "DF") marked_ = true;
          break;
        default:
          break;
      }
    }
    EndPage();
  }

 private:
  void Note(std::string text) {
    out_.errors.push_back(text);
    notes_.push_back(std::move(text));
  }

  void Reset() {
    EndRaster();
    units_ = 300;
    dots_ = 75;
    cursorX_ = cursorY_ = 0;
    width_ = height_ = 0;
    planes_ = 1;
    method_ = 0;
  }

  void Command(Token const& t) {
    std::string const& p = t.prefix;
    char const l = t.letter;
    if (p == "E") {
      EndPage();
      Reset();
    } else if (p == "&u" && l == 'D') {
      if (t.Int() > 0) units_ = std::min(t.Int(), kMaxResolution);
    } else if (p == "*t" && l == 'R') {
      if (t.Int() > 0) dots_ = std::min(t.Int(), kMaxResolution);
    } else if (p == "*p" && (l == 'X' || l == 'Y')) {
      long& c = l == 'X' ? cursorX_ : cursorY_;
      bool const relative = !t.value.empty() && (t.value[0] == '+' || t.value[0] == '-');
      c = std::clamp(relative ? c + t.Int() : t.Int(), -kMaxWidth * 64, kMaxWidth * 64);
    } else if (p == "*r") {
      Raster(t);
    } else if (p == "*b") {
      Data(t);
    }
  }

  void Raster(Token const& t) {
    switch (t.letter) {
      case 'S':
        width_ = t.Int();
        break;
      case 'T':
        height_ = t.Int();
        break;
      case 'U': {
        long const n = t.Int() < 0 ? -t.Int() : t.Int();
        planes_ = n >= 3 ? 3 : 1;
        if (n != 1 && n != 3) Note("unsupported plane count in ESC " + t.Command() + "; using " + std::to_string(planes_));
        break;
      }
      case 'A':
        StartRaster(t.Int() == 1);
        break;
      case 'B':
      case 'C':
        EndRaster();
        break;
      default:
        break;
    }
  }

  void Data(Token const& t) {
    switch (t.letter) {
      case 'M':
        method_ = int(t.Int());
        break;
      case 'Y':
        if (!block_) StartRaster(true);
        SkipRows(t.Int());
        break;
      case 'V':
      case 'W':
        if (!block_) StartRaster(true);
        if (method_ == 5) {
          if (t.letter == 'V') Note("adaptive data sent with ESC *b#V; taken as a whole block");
          AdaptiveBlock(t.data);
        } else {
          PlaneRow(t.data, t.letter == 'W');
        }
        break;
      default:
        break;
    }
  }

  long ToDots(long units) const { return long(double(units) * double(dots_) / double(units_)); }

  void StartRaster(bool atCursor) {
    EndRaster();
    long width = width_;
    if (width <= 0) {
      width = dots_ * 17 / 2;  // the width of a letter page
      Note("raster width not set; using " + std::to_string(width) + " pixels");
    }
    if (width > kMaxWidth) {
      Note("raster width " + std::to_string(width) + " cut to " + std::to_string(kMaxWidth));
      width = kMaxWidth;
    }
    block_ = Block{};
    block_->x = atCursor ? ToDots(cursorX_) : 0;
    block_->y = ToDots(cursorY_);
    if (block_->x < 0 || block_->y < 0 || block_->x > kMaxPlace || block_->y > kMaxPlace) {
      Note("raster area starts outside the page; moved to its edge");
      block_->x = std::clamp(block_->x, 0L, kMaxPlace);
      block_->y = std::clamp(block_->y, 0L, kMaxPlace);
    }
    used_ = PageBytes();
    block_->rowBytes = std::size_t(width + 7) / 8;
    block_->planes = planes_;
    for (Bytes& s : seed_) s.assign(block_->rowBytes, 0);
    row_.assign(block_->rowBytes, 0);
    plane_ = 0;
    full_ = false;
    marked_ = true;
  }

  void EndRaster() {
    if (!block_) return;
    if (plane_ != 0) FinishRow();
    cursorY_ += long(double(block_->rows) * double(units_) / double(dots_));
    blocks_.push_back(std::move(*block_));
    block_.reset();
  }

  std::size_t PageBytes() const {
    std::size_t total = 0;
    for (Block const& b : blocks_) total += b.rowBytes * std::size_t(b.rows) * std::size_t(b.planes);
    return total;
  }

  // Room for one more row of the current block, within its height and the page's budget.
  bool RowFits() {
    if (full_) return false;
    bool const tall = height_ > 0 && block_->rows >= height_;
    std::size_t const used = used_ + block_->rowBytes * std::size_t(block_->rows + 1) * std::size_t(block_->planes);
    if (tall || used > options_.maxPageBytes) {
      Note(tall ? "raster rows beyond the raster height dropped" : "page larger than the decoder's limit; rows dropped");
      full_ = true;
      return false;
    }
    return true;
  }

  // Stores the row just decoded for the current plane and moves on to the next plane.
  void StoreRow() {
    Block& b = *block_;
    if (!RowFits()) return;
    seed_[plane_] = row_;
    Bytes& dst = b.plane[plane_];
    std::size_t const at = b.rowBytes * std::size_t(b.rows);
    if (dst.size() < at + b.rowBytes) dst.resize(at + b.rowBytes, 0);
    std::memcpy(dst.data() + at, row_.data(), b.rowBytes);
    if (++plane_ == b.planes) FinishRow();
  }

  void FinishRow() {
    Block& b = *block_;
    ++b.rows;
    for (int k = 0; k < b.planes; ++k) b.plane[k].resize(b.rowBytes * std::size_t(b.rows), 0);
    plane_ = 0;
  }

  // Empty rows, added at once: a count may be large.
  void SkipRows(long count) {
    if (plane_ != 0) FinishRow();
    for (Bytes& s : seed_) std::fill(s.begin(), s.end(), 0);
    if (count <= 0 || !RowFits()) return;
    Block& b = *block_;
    std::size_t const rowSize = b.rowBytes * std::size_t(b.planes);
    std::size_t room = rowSize ? (options_.maxPageBytes - used_) / rowSize - std::size_t(b.rows) : std::size_t(count);
    if (height_ > 0) room = std::min(room, std::size_t(height_ - b.rows));
    long const added = long(std::min(room, std::size_t(count)));
    b.rows += added;
    for (int k = 0; k < b.planes; ++k) b.plane[k].resize(b.rowBytes * std::size_t(b.rows), 0);
    if (added < count) RowFits();  // notes the rows dropped
  }

  // Decodes one plane row by method into row_; false when the data was cut short.
  bool DecodeRow(int method, std::span<std::uint8_t const> data) {
    if (method == 3) {
      row_ = seed_[plane_];
      return DecodeDeltaRow(data, row_);
    }
    std::fill(row_.begin(), row_.end(), 0);
    switch (method) {
      case 0:
        if (!data.empty()) std::memcpy(row_.data(), data.data(), std::min(data.size(), row_.size()));
        return true;
      case 1:
        return DecodeRunLength(data, row_);
      case 2:
        return DecodePackBits(data, row_);
      default:
        Note("unknown row method " + std::to_string(method));
        return true;
    }
  }

  void PlaneRow(Bytes const& data, bool lastPlane) {
    if (plane_ >= block_->planes) plane_ = block_->planes - 1;
    if (!DecodeRow(method_, data)) Note("row data cut short");
    StoreRow();
    // The last plane of a row ends it; planes it skipped stay empty.
    if (lastPlane && plane_ != 0) FinishRow();
  }

  void AdaptiveBlock(Bytes const& data) {
    if (options_.seedRule == SeedRule::ZeroAtBlock)
      for (Bytes& s : seed_) std::fill(s.begin(), s.end(), 0);
    std::size_t at = 0;
    while (at < data.size()) {
      if (data.size() - at < 3) {
        Note("adaptive entry cut short at the end of a block");
        return;
      }
      int const method = data[at];
      std::size_t const length = std::size_t(data[at + 1]) << 8 | data[at + 2];
      at += 3;
      if (method == 4 || method == 5) {
        for (std::size_t i = 0; i < length && RowFits(); ++i) {
          if (method == 4) std::fill(row_.begin(), row_.end(), 0);
          else row_ = seed_[plane_];
          StoreRow();
        }
        continue;
      }
      if (method > 3) {
        Note("unknown adaptive method " + std::to_string(method) + "; rest of the block dropped");
        return;
      }
      std::size_t const have = std::min(length, data.size() - at);
      if (!DecodeRow(method, std::span(data).subspan(at, have)) || have < length) Note("adaptive row data cut short");
      at += have;
      StoreRow();
    }
  }

  void EndPage() {
    EndRaster();
    if (!marked_) {
      blocks_.clear();
      return;
    }
    Page page;
    page.resolution = int(dots_);
    page.blocks = int(blocks_.size());
    for (Block const& b : blocks_) {
      page.planes = std::max(page.planes, b.planes);
      page.width = int(std::max<long>(page.width, b.x + long(b.rowBytes) * 8));
      page.height = int(std::max<long>(page.height, b.y + b.rows));
    }
    page.stride = (page.width + 7) / 8;
    std::size_t const planeBytes = std::size_t(page.stride) * std::size_t(page.height);
    std::size_t const pageBytes = planeBytes * std::size_t(std::max(page.planes, 1));
    if (pageBytes > options_.maxPageBytes || composed_ + pageBytes > options_.maxStreamBytes) {
      Note("page of " + std::to_string(page.width) + " x " + std::to_string(page.height) +
           " pixels beyond the decoder's limit; not composed");
      page.width = page.height = page.stride = 0;
    } else {
      composed_ += pageBytes;
      for (int k = 0; k < page.planes; ++k) page.plane[k].assign(planeBytes, 0);
      for (Block const& b : blocks_) Compose(page, b);
    }
    page.notes = std::move(notes_);
    notes_.clear();
    out_.pages.push_back(std::move(page));
    blocks_.clear();
    marked_ = false;
  }

  static void Compose(Page& page, Block const& b) {
    int const shift = int(b.x % 8);
    for (int k = 0; k < b.planes; ++k)
      for (long r = 0; r < b.rows; ++r) {
        std::uint8_t const* src = b.plane[k].data() + b.rowBytes * std::size_t(r);
        std::uint8_t* dst = page.plane[k].data() + std::size_t(page.stride) * std::size_t(b.y + r) + b.x / 8;
        std::uint8_t* const end = page.plane[k].data() + std::size_t(page.stride) * std::size_t(b.y + r + 1);
        for (std::size_t i = 0; i < b.rowBytes; ++i) {
          dst[i] |= std::uint8_t(src[i] >> shift);
          if (shift && dst + i + 1 < end) dst[i + 1] |= std::uint8_t(src[i] << (8 - shift));
        }
      }
  }

  Options const& options_;
  Stream& out_;
  long units_ = 300;
  long dots_ = 75;
  long cursorX_ = 0;
  long cursorY_ = 0;
  long width_ = 0;
  long height_ = 0;
  int planes_ = 1;
  int method_ = 0;
  std::optional<Block> block_;
  std::array<Bytes, 3> seed_;
  Bytes row_;
  int plane_ = 0;
  bool full_ = false;
  std::size_t used_ = 0;      // plane bytes of the page's finished raster areas
  std::size_t composed_ = 0;  // plane bytes of all pages composed
  bool marked_ = false;
  std::vector<Block> blocks_;
  std::vector<std::string> notes_;
};

}  // namespace

bool Page::Ink(int p, int x, int y) const {
  if (p < 0 || p >= planes || x < 0 || y < 0 || x >= width || y >= height) return false;
  return plane[p][std::size_t(y) * std::size_t(stride) + std::size_t(x) / 8] & (0x80 >> (x % 8));
}

std::uint32_t Page::Colour(int x, int y) const {
  if (planes == 1) return Ink(0, x, y) ? 0 : 0xFFFFFF;
  std::uint32_t px = 0xFFFFFF;
  for (int k = 0; k < 3; ++k)
    if (Ink(k, x, y)) px &= ~(0xFF0000u >> (8 * k));
  return px;
}

Bytes Page::Rgb() const {
  Bytes rgb(std::size_t(width) * std::size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* px = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
      std::uint32_t const c = Colour(x, y);
      px[0] = std::uint8_t(c >> 16), px[1] = std::uint8_t(c >> 8), px[2] = std::uint8_t(c);
    }
  return rgb;
}

void Interpret(Options const& options, Stream& stream) { Interpreter(options, stream).Run(); }

}  // namespace keld::pcl

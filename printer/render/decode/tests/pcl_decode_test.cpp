// The stream reader against hand-written streams: tokens of every kind, the row methods, the
// raster interpreter with both seed rules, and input that is cut short or garbage.
#include <pcl_decode.h>
#include <row_decode.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace keld::pcl {
namespace {

using namespace std::string_literals;

std::string Esc(std::string s) { return "\x1b" + s; }

std::vector<std::string> Kinds(Stream const& s) {
  std::vector<std::string> out;
  for (Token const& t : s.tokens) {
    switch (t.kind) {
      case TokenKind::Uel: out.push_back("UEL"); break;
      case TokenKind::Pjl: out.push_back("PJL " + t.text); break;
      case TokenKind::Pcl: out.push_back(t.Command()); break;
      case TokenKind::Text: out.push_back("TEXT " + t.text); break;
      case TokenKind::Gl2: out.push_back("GL2 " + t.prefix + t.text); break;
      case TokenKind::Error: out.push_back("ERROR"); break;
    }
  }
  return out;
}

TEST(PclTokens, SplitsTheStreamIntoItsCommands) {
  struct Case {
    int row;
    std::string bytes;
    std::vector<std::string> tokens;
  } const cases[] = {
      {1, Esc("%-12345X") + "@PJL JOB\r\n@PJL ENTER LANGUAGE=PCL\n" + Esc("E"),
       {"UEL", "PJL @PJL JOB", "PJL @PJL ENTER LANGUAGE=PCL", "E"}},
      {2, Esc("*r3t2400s1A"), {"*r3T", "*r2400S", "*r1A"}},
      {3, Esc("&l-226Z") + Esc("*p+30x-2Y"), {"&l-226Z", "*p+30X", "*p-2Y"}},
      {4, Esc("*rB") + Esc("(10U") + Esc("&l1.5D"), {"*rB", "(10U", "&l1.5D"}},
      {5, "AB\f", {"TEXT AB\f"}},
      // PJL is only taken where it may stand: not after PCL.
      {6, Esc("E") + "@PJL X\n", {"E", "TEXT @PJL X\n"}},
      {7, Esc("%0B") + "IN;SP1;PA10,20PD;LBhi;\x03" + "PE<=a;" + Esc("%0A") + "IN",
       {"%0B", "GL2 IN", "GL2 SP1", "GL2 PA10,20", "GL2 PD", "GL2 LBhi;", "GL2 PE<=a", "%0A", "TEXT IN"}},
      {8, Esc("%1B") + "DT*;LBab*" + Esc("E") + "x", {"%1B", "GL2 DT*", "GL2 LBab", "E", "TEXT x"}},
      {9, Esc("&l1o2A"), {"&l1O", "&l2A"}},
      {10, Esc("%-12345X") + "@PJL A\n\r\n@PJL B\n\n" + Esc("E"), {"UEL", "PJL @PJL A", "PJL ", "PJL @PJL B", "PJL ", "E"}},
  };
  for (Case const& c : cases) EXPECT_EQ(Kinds(Decode(c.bytes)), c.tokens) << "row " << c.row;
}

TEST(PclTokens, TransferCommandsCarryTheirData) {
  Stream const s = Decode(Esc("*b5m4W") + "\x05\x00\x01Z"s + Esc("&n6Wdplain") + Esc("*o3W") + "\x06\x04\x00"s +
                          Esc("*c2W") + "ab" + Esc("*v1S"));
  EXPECT_EQ(Kinds(s), (std::vector<std::string>{"*b5M", "*b4W", "&n6W", "*o3W", "*c2W", "*v1S"}));
  EXPECT_EQ(s.First("*b", 'W')->data, (Bytes{5, 0, 1, 'Z'}));
  EXPECT_EQ(s.First("&n", 'W')->data, (Bytes{'d', 'p', 'l', 'a', 'i', 'n'}));
  EXPECT_EQ(s.First("*o", 'W')->data, (Bytes{6, 4, 0}));
}

TEST(PclTokens, BrokenInputBecomesDiagnostics) {
  struct Case {
    int row;
    std::string bytes;
    std::string error;
  } const cases[] = {
      {1, Esc("*b10W") + "abc", "data of ESC *b10W cut short: 3 of 10 bytes"},
      {2, Esc("*b-3W") + "abc", "negative byte count in ESC *b-3W"},
      {3, Esc("*r12"), "escape cut short: ESC *r"},
      {4, Esc("*r1\x01"), "malformed escape: ESC *r"},
      {5, "\x1b", "ESC at the end of the stream"},
      {6, Esc("%-12345X") + "@PJL JOB", "PJL line without a line feed: @PJL JOB"},
  };
  for (Case const& c : cases) {
    Stream const s = Decode(c.bytes);
    ASSERT_FALSE(s.errors.empty()) << "row " << c.row;
    EXPECT_EQ(s.errors[0], c.error) << "row " << c.row;
  }
}

TEST(RowDecode, MethodsAsWritten) {
  struct Case {
    int row;
    int method;  // 1 run length, 2 PackBits, 3 delta row, 4 PackBits over 3-byte units
    Bytes seed;
    Bytes data;
    Bytes expected;
    bool whole;
  } const cases[] = {
      {1, 1, Bytes(4), {2, 7, 0, 9}, {7, 7, 7, 9}, true},
      {2, 2, Bytes(5), {1, 1, 2, 254, 3}, {1, 2, 3, 3, 3}, true},
      // The 255, 0 tail after the last literal falls past the row and is dropped.
      {3, 2, Bytes(3), {2, 1, 2, 3, 255, 0}, {1, 2, 3}, true},
      {4, 2, Bytes(3), {128, 255, 9}, {9, 9, 0}, true},
      {5, 2, Bytes(3), {2, 1}, {1, 0, 0}, false},
      // Offset 31 is followed by one more byte, 0.
      {6, 3, Bytes(40, 1), {31, 0, 7}, [] { Bytes b(40, 1); b[31] = 7; return b; }(), true},
      // A 100-byte row that differs from its seed at byte 50: 31, 19, the byte.
      {7, 3, Bytes(100), {31, 19, 0xAA}, [] { Bytes b(100); b[50] = 0xAA; return b; }(), true},
      {8, 3, Bytes(4), {(2 << 5) | 1, 5, 6, 7, 0, 8}, {0, 5, 6, 7}, true},  // second run past the row
      {9, 3, Bytes(600), {31, 255, 255}, Bytes(600), false},
      {10, 4, Bytes(9), {1, 1, 2, 3, 4, 5, 6, 255, 9, 8, 7}, {1, 2, 3, 4, 5, 6, 9, 8, 7}, true},
  };
  for (Case const& c : cases) {
    Bytes row = c.seed;
    bool const whole = c.method == 1   ? DecodeRunLength(c.data, row)
                       : c.method == 2 ? DecodePackBits(c.data, row)
                       : c.method == 3 ? DecodeDeltaRow(c.data, row)
                                       : DecodePackBits3(c.data, row);
    EXPECT_EQ(row, c.expected) << "row " << c.row;
    EXPECT_EQ(whole, c.whole) << "row " << c.row;
  }
}

// A three-plane raster area of 16 pixels (2 bytes per plane row) at 100, 4.
std::string Area(std::string blocks, int rows) {
  return Esc("&u600D") + Esc("*t600R") + Esc("*r-3U") + Esc("*p100x4Y") + Esc("*r" + std::to_string(rows) + "t16s1A") + Esc("*b5M") + blocks +
         Esc("*r0C");
}
std::string Block(std::string data) { return Esc("*b" + std::to_string(data.size()) + "W") + data; }

TEST(RasterInterpreter, AdaptiveRowsFillThePlanesInTurn) {
  // Row 0: cyan 0x80 0x01 (plain), magenta by PackBits, yellow empty (duplicate of zero).
  // Row 1: cyan duplicate; magenta by delta row; yellow as row 0.
  std::string const rows = "\x00\x00\x02\x80\x01"s + "\x02\x00\x02\xff\xff"s + "\x05\x00\x02"s +
                           "\x03\x00\x02\x01\x0f"s + "\x05\x00\x01"s;
  Stream const s = Decode(Area(Block(rows), 2) + "\f");
  ASSERT_EQ(s.pages.size(), 1u);
  Page const& p = s.pages[0];
  EXPECT_TRUE(s.errors.empty()) << s.errors[0];
  EXPECT_EQ(p.width, 116);
  EXPECT_EQ(p.height, 6);
  EXPECT_EQ(p.planes, 3);
  EXPECT_TRUE(p.Ink(0, 100, 4) && p.Ink(0, 115, 4) && p.Ink(0, 100, 5) && !p.Ink(0, 101, 4));
  for (int x = 100; x < 116; ++x) EXPECT_TRUE(p.Ink(1, x, 4)) << x;  // 0xFF 0xFF by PackBits
  EXPECT_TRUE(p.Ink(1, 100, 5) && !p.Ink(1, 108, 5));                  // delta: second byte 0x0F
  EXPECT_TRUE(p.Ink(1, 112, 5));
  for (int x = 0; x < 116; ++x) EXPECT_FALSE(p.Ink(2, x, 4) || p.Ink(2, x, 5));
  Bytes const rgb = p.Rgb();
  std::size_t const at = (4 * 116 + 100) * 3;
  EXPECT_EQ(Bytes(rgb.begin() + long(at), rgb.begin() + long(at) + 3), (Bytes{0, 0, 255}));  // cyan + magenta
}

TEST(RasterInterpreter, SeedRulesDifferAfterABlockBreak) {
  // One plane; row 0 = 0xFF 0x00 in block 1; row 1 in block 2 duplicates its seed.
  std::string const area = Esc("*r1U") + Esc("*r2t16s1A") + Esc("*b5M") + Block("\x00\x00\x02\xff\x00"s) +
                           Block("\x05\x00\x01"s) + Esc("*r0C");
  Page const keep = Decode(area, {.seedRule = SeedRule::Keep}).pages.at(0);
  Page const zero = Decode(area, {.seedRule = SeedRule::ZeroAtBlock}).pages.at(0);
  EXPECT_TRUE(keep.Ink(0, 0, 1));
  EXPECT_FALSE(zero.Ink(0, 0, 1));
  EXPECT_TRUE(zero.Ink(0, 0, 0));
}

TEST(RasterInterpreter, RowsByPlaneCommands) {
  // Method 2 then method 3: ESC *b#V for planes 1 and 2, ESC *b#W for plane 3 ends the row.
  std::string const area = Esc("&u600D") + Esc("*t600R") + Esc("*r-3U") + Esc("*r3t16s1A") + Esc("*b2M") +
                           Esc("*b2V") + "\x00\x80"s + Esc("*b0V") + Esc("*b2W") + "\xff\x80"s + Esc("*b3M") +
                           Esc("*b0V") + Esc("*b2V") + "\x01\x01"s + Esc("*b0W") + Esc("*b2W") + "\x00\x00"s + Esc("*r0C");
  Stream const s = Decode(area);
  ASSERT_EQ(s.pages.size(), 1u);
  Page const& p = s.pages[0];
  EXPECT_TRUE(s.errors.empty()) << s.errors[0];
  EXPECT_EQ(p.height, 3);
  EXPECT_TRUE(p.Ink(0, 0, 0) && p.Ink(0, 0, 1) && !p.Ink(0, 0, 2));  // delta keeps the seed, then plain row 0
  EXPECT_TRUE(p.Ink(1, 15, 1) && !p.Ink(1, 0, 1));                     // magenta changed at byte 1
  EXPECT_TRUE(p.Ink(2, 0, 0) && p.Ink(2, 0, 1));
}

TEST(RasterInterpreter, PagesEndAtFormFeedResetAndStreamEnd) {
  std::string const area = Area(Block("\x00\x00\x01\x80"s), 1);
  Stream const s = Decode(area + "\f" + area + Esc("E") + area);
  ASSERT_EQ(s.pages.size(), 3u);
  for (Page const& p : s.pages) EXPECT_TRUE(p.Ink(0, 100, 4));
  EXPECT_TRUE(Decode("\f\f" + Esc("E")).pages.empty());
}

TEST(RasterInterpreter, OversizedRequestsAreBounded) {
  // Duplicate counts far beyond the raster height, and beyond the page budget.
  std::string dups;
  for (int i = 0; i < 50; ++i) dups += "\x05\xff\xff"s;
  Stream const tall = Decode(Esc("*r-3U") + Esc("*r10t16s1A") + Esc("*b5M") + Block(dups));
  EXPECT_EQ(tall.pages.at(0).height, 10);
  Stream const big = Decode(Esc("*r-3U") + Esc("*r65535s1A") + Esc("*b5M") + Block(dups), {.maxPageBytes = 1 << 20});
  EXPECT_LE(big.pages.at(0).plane[0].size(), std::size_t(1) << 20);
  EXPECT_FALSE(big.errors.empty());
  Stream const skip = Decode(Esc("*r16s1A") + Esc("*b2000000000Y") + Esc("*b1W") + "\xff"s, {.maxPageBytes = 1 << 20});
  EXPECT_EQ(skip.pages.at(0).plane[0].size(), std::size_t(1) << 20);
  EXPECT_EQ(Decode(Esc("*r4t16s1A") + Esc("*b2Y") + Esc("*b1W") + "\xff"s).pages.at(0).height, 3);
  // Many pages: those beyond the stream's budget are counted but not composed.
  std::string pages;
  for (int i = 0; i < 20; ++i) pages += Esc("*r65535s1A") + Esc("*b5M") + Block("\x04\x00\x10"s) + "\f";
  Stream const many = Decode(pages, {.maxStreamBytes = 1 << 20});
  ASSERT_EQ(many.pages.size(), 20u);
  EXPECT_EQ(many.pages[19].plane[0].size(), 0u);
}

TEST(PclDecode, GarbageNeverCrashes) {
  std::mt19937 random(21);
  std::string const pieces[] = {"\x1b", "*b", "5M", "W", "*r", "1A", "-3U", "%0B", "%-12345X", "@PJL ", "\n",
                                "\f", "LB", "PE", "65535", "\x05", "\xff", "\x03", "t", "s", "*p", "Y", "x"};
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    int const n = int(random() % 40);
    for (int i = 0; i < n; ++i) {
      if (random() % 3 == 0) bytes += char(random());
      else bytes += pieces[random() % std::size(pieces)];
    }
    Stream const s = Decode(bytes, {.maxPageBytes = 1 << 20});
    for (Page const& p : s.pages) EXPECT_LE(p.plane[0].size(), std::size_t(1) << 20);
  }
}

}  // namespace
}  // namespace keld::pcl

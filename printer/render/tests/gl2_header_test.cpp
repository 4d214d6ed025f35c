// The HP-GL/2-mode job header, continuation header, sheet set-up and job end, read back
// through the stream decoder.
#include "support/render_fixture.h"

#include <g_zevpcl.h>
#include <output.h>
#include <pcl_decode.h>
#include <pcluty.h>

#include <keld/escapes.h>
#include <keld/paper_tables.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace keld::render::test {
namespace {

class GL2HeaderTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    printer_ = AddPrinter(u"gl2", kModel3300);
  }
  void TearDown() override {
    for (PDEV* p : devices_) DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
    RenderTest::TearDown();
  }

  PDEV* Device(std::function<void(QVDEVMODE&)> change = {}) {
    QVDEVMODE dm = Defaults(printer_);
    dm.priv.wResFontSwitch = 0;
    if (change) change(dm);
    PDEV* p = Enable(printer_, &dm.dm);
    EXPECT_NE(p, nullptr);
    if (p) devices_.push_back(p);
    return p;
  }

  void Send(PDEV* p, ULONG escape, std::string const& bytes) {
    SURFOBJ so = SurfaceOf(p);
    DrvEscape(&so, escape, ULONG(bytes.size()), const_cast<char*>(bytes.data()), 0, nullptr);
  }

  // What `write` sends to the spooler, decoded.
  pcl::Stream Capture(PDEV* p, std::function<BOOL(PDEV*)> const& write) {
    std::filesystem::remove(PortFile(u"gl2"));
    DOC_INFO_1W doc{nullptr, nullptr, nullptr};
    EXPECT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    if (!p->spool) p->spool = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, kSpoolBufferSize, kTagBuffer));
    EXPECT_TRUE(write(p));
    EXPECT_TRUE(FlushBuffer(p));
    EXPECT_TRUE(EndDocPrinter(printer_));
    return pcl::Decode(win32::test::MachineRoot::read_file(PortFile(u"gl2")));
  }

  HANDLE printer_ = nullptr;
  std::vector<PDEV*> devices_;
};

TEST_F(GL2HeaderTest, NormalJobWithoutJobInformation) {
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  pcl::Stream const s = Capture(p, bGL2DocHeader);
  EXPECT_TRUE(s.errors.empty());
  ASSERT_GE(s.pjl.size(), 3u);
  EXPECT_EQ(s.pjl[0], "@PJL JOB NAME = \"WindowsNT\"");
  EXPECT_EQ(s.pjl[1], "@PJL RDYMSG DISPLAY = \"\"");
  EXPECT_EQ(CountPrefix(s.pjl, "@PJL ZEVAUXJOBINFO"), 0u);
  EXPECT_EQ(CountPrefix(s.pjl, "@PJL ZEVJOBACCOUNTJOB"), 0u);
  EXPECT_TRUE(Contains(s.pjl, "@PJL COMMENT Job Name     : "));
  EXPECT_TRUE(Contains(s.pjl, "@PJL COMMENT User Name    : "));
  EXPECT_TRUE(Contains(s.pjl, "@PJL COMMENT Device Name  : Zozarad CP-3300D"));
  EXPECT_EQ(s.pjl.back(), "@PJL ENTER LANGUAGE=PCL");
  // The PCL and HP-GL/2 set-up follows: reset, palettes, units, duplex.
  Lines const commands = s.Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.front(), "E");
  EXPECT_EQ(s.Find("&p", 'I').size(), 7u);  // palettes 0-6
  Lines const gl2 = s.Gl2();
  ASSERT_GE(gl2.size(), 2u);
  EXPECT_EQ(gl2.front(), "IN");
  EXPECT_TRUE(Contains(gl2, "LT"));
  EXPECT_EQ(commands.back(), "&l0S");
}

TEST_F(GL2HeaderTest, SecurePinAndKeepFlag) {
  struct Case {
    int type;
    DWORD pin, keys;
    char const* line;
  } const cases[] = {
      {2, 42, 0, "@PJL ZEVSECURE PASSWORD=0042 PERMANENT=ONCE"},
      {1, 7, 4, "@PJL ZEVPROOF PASSWORD=0007 PERMANENT=ON"},
      {2, 1234, 4, "@PJL ZEVSECURE PASSWORD=1234 PERMANENT=ON"},
  };
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  Send(p, kEscJobName, "report");
  for (Case const& c : cases) {
    p->devmode.priv.wJobType = SHORT(c.type);
    p->devmode.priv.dwJobPin = c.pin;
    p->devmode.priv.dwJobKeyFlags = c.keys;
    Lines const pjl = pcl::Decode(GL2PjlHeader(p)).pjl;
    ASSERT_GE(pjl.size(), 2u);
    EXPECT_EQ(pjl[0], c.line);
    EXPECT_EQ(pjl[1], "@PJL JOB NAME = \"report\"");
  }
}

TEST_F(GL2HeaderTest, QuantityAndCopies) {
  struct Case {
    int type;
    DWORD copies;
    short collate;
    char const *qty, *count;
  } const cases[] = {
      {1, 3, 0, "@PJL SET QTY=2", "@PJL SET COPIES=1"}, {1, 1, 0, "@PJL SET QTY=1", "@PJL SET COPIES=1"},
      {0, 3, 0, "@PJL SET QTY=1", "@PJL SET COPIES=3"}, {0, 3, 1, "@PJL SET QTY=3", "@PJL SET COPIES=1"},
  };
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  for (Case const& c : cases) {
    p->devmode.priv.wJobType = SHORT(c.type);
    p->devmode.priv.wCollate = c.collate;
    p->copies = c.copies;
    Lines const pjl = pcl::Decode(GL2PjlHeader(p)).pjl;
    EXPECT_TRUE(Contains(pjl, c.qty)) << c.type << " " << c.copies << " " << c.collate;
    EXPECT_TRUE(Contains(pjl, c.count)) << c.type << " " << c.copies << " " << c.collate;
  }
}

TEST_F(GL2HeaderTest, ResolutionLine) {
  struct Case {
    int dpi, options;
    char const* value;
  } const cases[] = {
      {300, 0, "300"},          {300, 0x10, "600"},          {600, 0x21, "FAST1200"},
      {600, 0x40, "FAST1200X2400"}, {600, 0x03, "X600Y2400"}, {600, 0x01, "X600Y1200"},
      {600, 0, "600"},          {1200, 0x03, "X1200Y2400"},  {1200, 0x01, "X600Y1200"},
      {1200, 0, "1200"},        {400, 0, nullptr},
  };
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  for (Case const& c : cases) {
    p->dpi = c.dpi;
    p->resOptions = c.options;
    // The job header and the continuation header write the same line.
    for (Lines const& pjl : {pcl::Decode(GL2PjlHeader(p)).pjl, Capture(p, bGL2DocHeader2).pjl}) {
      EXPECT_EQ(CountPrefix(pjl, "@PJL SET ZEVRESOLUTION="), c.value ? 1u : 0u) << c.dpi;
      if (c.value) {
        EXPECT_TRUE(Contains(pjl, std::string("@PJL SET ZEVRESOLUTION=") + c.value)) << c.dpi << " " << c.options;
      }
    }
  }
}

TEST_F(GL2HeaderTest, AccountingAndAuxiliaryLines) {
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  Send(p, kEscComputerName, "PC1");
  Send(p, kEscJobUserName, "bob");
  Send(p, kEscPortName, "LPT1:");
  Send(p, kEscAccountId, "77");
  Send(p, kEscAccountJobName, "rep");
  Lines pjl = pcl::Decode(GL2PjlHeader(p)).pjl;
  Lines const aux = {"@PJL ZEVAUXJOBINFO DATA=\"ComputerName=PC1\"", "@PJL ZEVAUXJOBINFO DATA=\"UserName=bob\"",
                     "@PJL ZEVAUXJOBINFO DATA=\"PortName=LPT1:\""};
  auto const first = std::find(pjl.begin(), pjl.end(), aux[0]);
  ASSERT_NE(first, pjl.end());
  EXPECT_TRUE(std::equal(aux.begin(), aux.end(), first));
  EXPECT_EQ(first[3], "@PJL ZEVJOBACCOUNTJOB JOBACCOUNTID=77 USERID=\"bob\" JOBNAME=\"rep\"");
  EXPECT_TRUE(Contains(pjl, "@PJL COMMENT Job Name     : rep"));
  EXPECT_TRUE(Contains(pjl, "@PJL COMMENT User Name    : bob"));
  // With the switch on the line always names all three, absent values empty.
  Send(p, kEscAccountSwitch, "x");
  pjl = pcl::Decode(GL2PjlHeader(p)).pjl;
  EXPECT_TRUE(Contains(pjl, "@PJL ZEVJOBACCOUNTJOB JOBACCOUNTID=77 USERID=\"\" JOBNAME=\"rep\""));
}

// A table goes out only with 1 to 254 bytes of data and a check byte that brings the sum to 0x55.
TEST_F(GL2HeaderTest, AppearanceTables) {
  auto block = [](std::size_t n, bool good) {
    std::string data(n, '\x11');
    unsigned sum = unsigned(n) * 0x11;
    data += char((0x55 - sum + (good ? 0 : 1)) & 0xFF);
    return data;
  };
  struct Case {
    std::size_t length;
    bool good, sent;
  } const cases[] = {{0, true, false}, {1, true, true}, {254, true, true}, {255, true, false}, {10, false, false}};
  for (Case const& c : cases) {
    PDEV* p = Device();
    ASSERT_NE(p, nullptr);
    Send(p, kEscColorAdjust2, block(c.length, c.good));
    std::string const bytes = GL2PjlHeader(p);
    pcl::Stream const s = pcl::Decode(bytes);
    EXPECT_EQ(Contains(s.pjl, "@PJL ZEVWRITE LOCATE:COLORAPPEARANCENV DATA=H000000E4"), c.sent) << c.length;
    EXPECT_FALSE(Contains(s.pjl, "@PJL ZEVWRITE LOCATE:COLORAPPEARANCENT DATA=H000000E4"));
    if (c.sent) {
      std::string const line = "@PJL ZEVWRITE LOCATE:COLORAPPEARANCENV DATA=H000000E4\n";
      std::size_t const at = bytes.find(line);
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(bytes.substr(at + line.size(), c.length + 9), std::string(c.length, '\x11') + "\x1b%-12345X");
    }
  }
}

TEST_F(GL2HeaderTest, ContinuationHeaderResetsBeforeMonochrome) {
  PDEV* p = Device([](QVDEVMODE& dm) { dm.priv.wColorPrint = 0; });
  ASSERT_NE(p, nullptr);
  p->dpi = 300;
  p->resOptions = 0x10;
  pcl::Stream const s = Capture(p, bGL2DocHeader2);
  ASSERT_GE(s.tokens.size(), 3u);
  EXPECT_EQ(s.tokens[0].kind, pcl::TokenKind::Uel);
  EXPECT_EQ(s.pjl, (Lines{"@PJL SET ZEVRESOLUTION=600", "@PJL ENTER LANGUAGE=PCL"}));
  Lines const commands = s.Commands();
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(commands[0], "E");
  EXPECT_EQ(commands[1], "&b1M");
  EXPECT_EQ(commands[2], "*r0F");
  EXPECT_TRUE(Contains(commands, "&u300D"));
  ASSERT_NE(s.First("&l", 'H'), nullptr);
  EXPECT_EQ(p->setup.source, s.First("&l", 'H')->Int());  // remembered as the current source
}

// A job continued on a new device after a reset gets the continuation header only when the
// print resolution changed; at the old resolution nothing is written and the job goes on.
TEST_F(GL2HeaderTest, ContinuationHeaderOnlyAfterAResolutionChange) {
  struct Case {
    int from, to;
    bool header;
  } const cases[] = {{600, 600, false}, {600, 300, true}, {300, 1200, true}, {1200, 1200, false}};
  auto own = [](PDEV* p) {
    SURFOBJ so = SurfaceOf(p);
    so.dhsurf = reinterpret_cast<DHSURF>(p);
    so.hsurf = p->surface;
    return so;
  };
  for (Case const& c : cases) {
    PDEV* old = Device();
    PDEV* next = Device();
    ASSERT_NE(old, nullptr);
    ASSERT_NE(next, nullptr);
    old->dpi = c.from;
    next->dpi = c.to;
    pcl::Stream const s = Capture(next, [&](PDEV* p) {
      SURFOBJ first = own(old);
      if (!DrvStartDoc(&first, const_cast<char16_t*>(u"doc"), 1)) return FALSE;
      old->flags |= kFlagHeaderWritten;
      if (!DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(p))) return FALSE;
      SURFOBJ second = own(p);
      return DrvStartDoc(&second, const_cast<char16_t*>(u"doc"), 1);
    });
    std::string const what = std::to_string(c.from) + " to " + std::to_string(c.to);
    EXPECT_EQ(Contains(s.pjl, "@PJL ENTER LANGUAGE=PCL"), c.header) << what;
    EXPECT_EQ(s.tokens.empty(), !c.header) << what;
  }
}

// A duplex back side is printed on the sheet of its front: no source, tray or size command.
TEST_F(GL2HeaderTest, NoSourceTrayOrSizeOnABackSide) {
  PDEV* p = Device([](QVDEVMODE& dm) {
    dm.dm.dmDuplex = 3;
    dm.dm.dmFields |= DM_DUPLEX | DM_DEFAULTSOURCE;
    dm.dm.dmDefaultSource = 257;
  });
  ASSERT_NE(p, nullptr);
  for (DWORD page = 1; page <= 3; ++page) {
    p->pageCount = page;
    pcl::Stream const s = Capture(p, bGL2OutputHeader);
    bool const back = page == 2;
    EXPECT_EQ(BackSide(p), back);
    EXPECT_EQ(s.Find("&l", 'H').size(), page == 1 ? 1u : 0u) << page;  // the source once, while unchanged
    EXPECT_EQ(s.Find("/l", 'O').size(), 0u) << page;  // the data set's models have class value 0: no tray command
    EXPECT_EQ(s.Find("&l", 'A').size(), back ? 0u : 1u) << page;
    EXPECT_EQ(s.Find("&l", 'O').size(), 1u) << page;  // orientation on every side
    EXPECT_EQ(s.First("&a", 'G')->Int(), page == 1 ? 1 : 0);
  }
}

// Back pages of duplex sheets: turned by 180 degrees when the binding edge lies across the edge
// the duplex mode turns the sheet over, else as the front; front pages never. In the sheet
// header a back side whose front was printed rotated writes no orientation command: the print
// direction and the HP-GL/2 rotation turn the orientation in force into the page's own, once,
// never twice, and a turned page's origin moves by 50/300 inch right and 5/300 inch down. The
// gutter lies on the binding edge: on the front for left and top, on the back for right and
// bottom.
TEST_F(GL2HeaderTest, BackSideOrientation) {
  struct Case {
    bool landscape, direct;  // direct: wPortDirect / wLandDirect set
    short duplex;
    int edge;  // wBandArea's edge: the binding position follows from it and the orientation
    int position, front, back;
  } const cases[] = {
      {false, false, 2, 1, 1, 0, 0}, {false, false, 2, 3, 3, 0, 0}, {false, false, 2, 2, 2, 0, 2},
      {false, false, 2, 4, 4, 0, 2}, {false, false, 3, 1, 1, 0, 2}, {false, false, 3, 2, 2, 0, 0},
      {true, false, 2, 1, 4, 3, 3},  {true, false, 2, 2, 1, 3, 1},  {true, false, 3, 1, 4, 3, 1},
      {true, false, 3, 2, 1, 3, 3},  {false, false, 2, 0, 0, 0, 0}, {true, false, 3, 0, 0, 3, 3},
      {false, true, 2, 1, 3, 2, 2},  {false, true, 3, 1, 3, 2, 0},  {true, true, 2, 1, 2, 1, 1},
      {true, true, 2, 2, 3, 1, 3},
  };
  PDEV* p = Device([](QVDEVMODE& dm) { dm.dm.dmFields |= DM_DUPLEX; });
  ASSERT_NE(p, nullptr);
  p->devmode.priv.wBandWidth = 254;  // one inch
  LONG const g = LONG(p->dpi);
  auto gutter = [g](int position, bool odd) -> POINTL {
    switch (position) {
      case 1: return {odd ? g : 0, 0};
      case 2: return {0, odd ? g : 0};
      case 3: return {odd ? 0 : g, 0};
      case 4: return {0, odd ? 0 : g};
      default: return {0, 0};
    }
  };
  for (Case const& c : cases) {
    p->landscapeSwap = c.landscape;
    p->devmode.priv.wPortDirect = c.direct && !c.landscape;
    p->devmode.priv.wLandDirect = c.direct && c.landscape;
    p->devmode.dm.dmDuplex = c.duplex;
    p->devmode.priv.wBandArea = SHORT(0x10 | c.edge);
    std::string const what = std::string(c.landscape ? "landscape" : "portrait") + (c.direct ? " direct" : "") +
                             " duplex " + std::to_string(c.duplex) + " edge " + std::to_string(c.edge);
    EXPECT_EQ(GetBandInfo(p), c.position) << what;
    long inForce = -1;
    for (DWORD page = 1; page <= 4; ++page) {
      bool const odd = page % 2 == 1;
      p->pageCount = page;
      EXPECT_EQ(GetPageOrient(p), odd ? c.front : c.back) << what << " page " << page;
      pcl::Stream const s = Capture(p, bGL2OutputHeader);
      auto const orientation = s.Find("&l", 'O');
      bool const keep = !odd && c.front != 0;
      ASSERT_EQ(orientation.size(), keep ? 0u : 1u) << what << " page " << page;
      if (!keep) inForce = orientation[0]->Int();
      ASSERT_NE(s.First("&a", 'P'), nullptr);
      long const degrees = s.First("&a", 'P')->Int();
      auto const ro = std::find_if(s.tokens.begin(), s.tokens.end(),
                                   [](pcl::Token const& t) { return t.kind == pcl::TokenKind::Gl2 && t.prefix == "RO"; });
      ASSERT_NE(ro, s.tokens.end());
      EXPECT_EQ(ro->text, std::to_string(degrees)) << what << " page " << page;
      // The rotation goes with the print direction, ahead of the side selection.
      auto const side = std::find_if(s.tokens.begin(), s.tokens.end(), [](pcl::Token const& t) {
        return t.kind == pcl::TokenKind::Pcl && t.prefix == "&a" && t.letter == 'G';
      });
      EXPECT_LT(ro - s.tokens.begin(), side - s.tokens.begin()) << what << " page " << page;
      EXPECT_EQ(degrees % 90, 0);
      EXPECT_EQ((inForce + degrees / 90) % 4, odd ? c.front : c.back) << what << " page " << page;
      POINTL const expect = gutter(c.position, odd);
      LONG const right = degrees ? LONG(p->dpi) * 50 / 300 : 0, down = degrees ? LONG(p->dpi) * 5 / 300 : 0;
      ASSERT_NE(s.First("*p", 'X'), nullptr);
      ASSERT_NE(s.First("*p", 'Y'), nullptr);
      EXPECT_EQ(s.First("*p", 'X')->Int(), expect.x + right) << what << " page " << page;
      EXPECT_EQ(s.First("*p", 'Y')->Int(), expect.y + down) << what << " page " << page;
    }
  }
}

// A job that starts on a back side has no front orientation in force: it writes its own and
// keeps the print direction at 0.
TEST_F(GL2HeaderTest, JobStartingOnABackSideWritesItsOrientation) {
  PDEV* p = Device([](QVDEVMODE& dm) { dm.dm.dmFields |= DM_DUPLEX; });
  ASSERT_NE(p, nullptr);
  p->landscapeSwap = TRUE;
  p->devmode.dm.dmDuplex = 2;
  p->devmode.priv.wReserved298 = 1;
  p->devmode.priv.wLandDirect = 0;
  p->pageCount = 1;
  ASSERT_TRUE(BackSide(p));
  pcl::Stream const s = Capture(p, bGL2OutputHeader);
  ASSERT_EQ(s.Find("&l", 'O').size(), 1u);
  EXPECT_EQ(s.First("&l", 'O')->Int(), GetPageOrient(p));
  EXPECT_EQ(s.First("&a", 'P')->Int(), 0);
  EXPECT_EQ(s.First("&a", 'G')->Int(), 2);  // the first page goes to the back
}

// Each poster sheet holds one tile and prints it in the orientation the tile lies in on the
// page: upright (0, or 2 with wPortDirect) when the tile is taller than wide, across (3, or 1
// with wLandDirect) otherwise. Only a custom grid without the portrait direction turns tiles.
TEST_F(GL2HeaderTest, PosterOrientation) {
  struct Case {
    bool landscape;
    DWORD enlarge;        // 0: 2 tiles, 1: 4, 2: 9, 3: custom grid of 2 x 3
    bool portraitTiles;   // the custom grid's portrait direction
    bool portDirect, landDirect;
    int orient;
  } const cases[] = {
      {false, 1, false, false, false, 0}, {false, 2, false, true, false, 2},  {false, 0, true, false, true, 0},
      {true, 1, false, false, false, 3},  {true, 0, true, false, true, 1},    {true, 2, false, true, false, 3},
      {false, 3, true, false, false, 0},  {false, 3, true, true, false, 2},   {false, 3, false, false, false, 3},
      {false, 3, false, true, false, 3},  {false, 3, false, false, true, 1},  {true, 3, true, false, false, 3},
      {true, 3, false, false, false, 0},  {true, 3, false, false, true, 0},   {true, 3, false, true, false, 2},
  };
  for (Case const& c : cases) {
    PDEV* p = Device([&](QVDEVMODE& dm) {
      dm.dm.dmFields |= DM_ORIENTATION;
      dm.dm.dmOrientation = c.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
      dm.priv.dwFinishingMode = 2;
      dm.priv.dwEnlarge = c.enlarge;
      dm.priv.dwCstmX = 2;
      dm.priv.dwCstmY = 3;
      dm.priv.dwPosterFlags = c.portraitTiles ? kPosterPortrait : 0;
    });
    ASSERT_NE(p, nullptr);
    p->devmode.priv.wPortDirect = c.portDirect;
    p->devmode.priv.wLandDirect = c.landDirect;
    std::string const what = std::string(c.landscape ? "landscape" : "portrait") + " enlarge " +
                             std::to_string(c.enlarge) + (c.portraitTiles ? " portrait tiles" : "") +
                             (c.portDirect ? " port-direct" : "") + (c.landDirect ? " land-direct" : "");
    p->pageCount = 1;
    pcl::Stream const s = Capture(p, bGL2OutputMultiHeader);
    auto const orientation = s.Find("&l", 'O');
    ASSERT_EQ(orientation.size(), 1u) << what;
    EXPECT_EQ(orientation[0]->Int(), c.orient) << what;
    // The tile printed in that orientation lies along the sheet.
    LONG cols = p->posterColumns, rows = p->posterRows;
    if (p->landscapeSwap) std::swap(cols, rows);
    ASSERT_GT(cols * rows, 1) << what;
    EXPECT_EQ(p->printHeight / rows > p->printWidth / cols, c.orient % 2 == 0) << what;
  }
}

// The picture frame is the printable area in decipoints (1/720 inch) with one decimal; the
// width counts one pixel more.
TEST_F(GL2HeaderTest, PictureFrameInDecipoints) {
  struct Case {
    int dpi;
    LONG width, height;
    char const *x, *y;
  } const cases[] = {
      {600, 4959, 7015, "5952.0", "8418.0"},
      {300, 2479, 3507, "5952.0", "8416.8"},
      {1200, 9919, 14030, "5952.0", "8418.0"},
      {600, 0, 1, "1.2", "1.2"},
  };
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  for (Case const& c : cases) {
    p->dpi = c.dpi;
    p->printWidth = c.width;
    p->printHeight = c.height;
    for (auto const& header : {bGL2OutputHeader, bGL2OutputSimpleHeader}) {
      pcl::Stream const s = Capture(p, header);
      ASSERT_NE(s.First("*c", 'X'), nullptr) << c.dpi;
      ASSERT_NE(s.First("*c", 'Y'), nullptr) << c.dpi;
      EXPECT_EQ(s.First("*c", 'X')->value, c.x) << c.dpi;
      EXPECT_EQ(s.First("*c", 'Y')->value, c.y) << c.dpi;
    }
  }
}

// A poster sheet holds one tile: its picture frame is the tile's printable area, the form's,
// not that of the whole enlarged page.
TEST_F(GL2HeaderTest, PosterFrameIsOneTile) {
  for (bool const landscape : {false, true}) {
    PDEV* p = Device([&](QVDEVMODE& dm) {
      dm.dm.dmFields |= DM_ORIENTATION;
      dm.dm.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
      dm.priv.dwFinishingMode = 2;
      dm.priv.dwPosterPieces = 4;
    });
    ASSERT_NE(p, nullptr);
    PaperExtent page{};
    ASSERT_TRUE(GetInternlPaperPageSize(p->model, SearchPaper(p->model, JobPaper(p)), 1, &page));
    if (landscape) std::swap(page.width, page.length);
    p->pageCount = 1;
    pcl::Stream const s = Capture(p, bGL2OutputMultiHeader);
    ASSERT_NE(s.First("*c", 'X'), nullptr);
    ASSERT_NE(s.First("*c", 'Y'), nullptr);
    // Tenths of a decipoint; the width counts one pixel more.
    auto tenths = [&](LONG length300) { return double(length300 * p->dpi / 300 * 7200 / p->dpi) / 10; };
    EXPECT_DOUBLE_EQ(s.First("*c", 'X')->Number(), tenths(page.width) + 720.0 / p->dpi) << landscape;
    EXPECT_DOUBLE_EQ(s.First("*c", 'Y')->Number(), tenths(page.length)) << landscape;
  }
}

// The gutter lies on the binding edge of a sheet side: every cell of an n-up side moves by
// the same shift, and the two sides of a duplex sheet differ.
TEST_F(GL2HeaderTest, NupGutterFollowsTheSheetSide) {
  for (int edge = 1; edge <= 4; ++edge) {
    PDEV* p = Device([](QVDEVMODE& dm) { dm.dm.dmFields |= DM_DUPLEX; });
    ASSERT_NE(p, nullptr);
    p->devmode.dm.dmDuplex = 2;
    p->devmode.priv.dwNupColumns = 2;
    p->devmode.priv.dwNupRows = 1;
    p->devmode.priv.wBandWidth = 254;
    auto shift = [&](DWORD page) {
      p->pageCount = page;
      p->sheetPages = (page - 1) % 2;
      p->devmode.priv.wBandArea = SHORT(edge);
      POINTL const plain = pcl_offset(p);
      p->devmode.priv.wBandArea = SHORT(0x10 | edge);
      POINTL const moved = pcl_offset(p);
      return std::pair{moved.x - plain.x, moved.y - plain.y};
    };
    EXPECT_EQ(shift(1), shift(2)) << edge;
    EXPECT_EQ(shift(3), shift(4)) << edge;
    EXPECT_NE(shift(1), shift(3)) << edge;
  }
}

TEST_F(GL2HeaderTest, JobEnd) {
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  p->cgs.clipSet = TRUE;
  pcl::Stream const s = Capture(p, bGL2DocEnd);
  EXPECT_TRUE(Contains(s.Gl2(), "IW"));
  EXPECT_EQ(s.pjl, (Lines{"@PJL RDYMSG DISPLAY = \"\"", "@PJL EOJ NAME = \"End \""}));
  EXPECT_EQ(s.tokens.back().kind, pcl::TokenKind::Uel);
}

TEST(NupCell, OrderCodes) {
  struct Case {
    DWORD code, k;
    bool across, landscape;
    LONG x, y;
  } const cases[] = {
      {1, 1, false, false, 1, 0},  {1, 2, false, false, 0, 1},  {2, 1, false, false, 0, 1},
      {4, 0, false, false, 1, 0},  {8, 0, false, false, 1, 0},  {8, 1, false, false, 1, 1},
      {16, 0, false, false, 0, 1}, {48, 0, false, false, 1, 1}, {1, 0, true, false, 0, 1},
      {2, 1, true, false, 1, 1},   {1, 1, true, true, 1, 1},
  };
  for (Case const& c : cases) {
    POINTL const cell = NupCell(c.code, c.k, 2, 2, c.across, c.landscape);
    EXPECT_EQ(cell.x, c.x) << c.code << " " << c.k;
    EXPECT_EQ(cell.y, c.y) << c.code << " " << c.k;
  }
}

}  // namespace
}  // namespace keld::render::test

// The raster job header, page header, band framing and ends, read back through the stream
// decoder: each table row is one rule of the header.
#include "support/render_fixture.h"

#include <pcl_decode.h>
#include <pcluty.h>
#include <output.h>
#include <r_zevpcl.h>

#include <keld/escapes.h>
#include <keld/model_layout.h>

#include <algorithm>
#include <string>
#include <vector>

namespace keld::render::test {
namespace {

// Enables as many devices as a test needs, each on its own printer, and disables every one of them
// at teardown.
class RasHeaderTest : public RenderTest {
 protected:
  void TearDown() override {
    // Every device created through Device() is disabled here, before the base fixture's teardown
    // runs.
    for (PDEV* p : devices_) DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
    RenderTest::TearDown();
  }

  // A raster device of `model` with the default settings changed by `change`.
  template <typename F>
  PDEV* Device(F change, char16_t const* model = kModel3300) {
    // The printer name comes from the number of devices already kept, so the first device uses
    // "rasa", the third "rasc", and so on.
    HANDLE printer = AddPrinter(std::u16string(u"ras") + char16_t(u'a' + devices_.size()), model);
    QVDEVMODE dm = Defaults(printer);
    // Set before `change` runs, so a test's change can still override it.
    dm.priv.wResFontSwitch = 1;
    change(dm);
    PDEV* p = Enable(printer, &dm.dm);
    EXPECT_NE(p, nullptr);
    if (p) devices_.push_back(p);
    return p;
  }
  PDEV* Device() {
    return Device([](QVDEVMODE&) {});
  }

  // Hands a job information string over as KELD_UI does.
  void Send(PDEV* p, ULONG escape, std::string const& text) {
    SURFOBJ so = SurfaceOf(p);
    // The length counts the terminating NUL. The cast only fits DrvEscape's non-const input
    // pointer.
    DrvEscape(&so, escape, ULONG(text.size() + 1), const_cast<char*>(text.c_str()), 0, nullptr);
  }

  // Decodes the job header built from the device's current fields, so a test can change a field
  // and read the header again on the same device.
  static pcl::Stream Header(PDEV* p) { return pcl::Decode(RasDocHeaderBytes(p)); }

  std::vector<PDEV*> devices_;
};

// With no job name sent, the PJL opens with an empty JOB NAME and ends by entering PCL. The PCL
// commands must come in exactly this order.
TEST_F(RasHeaderTest, OrderOfTheDefaultHeader) {
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  std::string const bytes = RasDocHeaderBytes(p);
  pcl::Stream const s = pcl::Decode(bytes);
  EXPECT_TRUE(s.errors.empty());
  ASSERT_FALSE(s.tokens.empty());
  EXPECT_EQ(s.tokens.front().kind, pcl::TokenKind::Uel);
  EXPECT_EQ(s.pjl.front(), "@PJL JOB NAME = \"\"");
  EXPECT_EQ(s.pjl.back(), "@PJL ENTER LANGUAGE=PCL");
  // Every PJL line is whole.
  for (auto const& t : s.tokens)
    if (t.kind == pcl::TokenKind::Pjl) {
      EXPECT_TRUE(t.complete) << t.text;
    }
  Lines const commands = s.Commands();
  // The model's defaults: letter paper from the automatic source.
  Lines const expected = {"E", "*r0F", "&l1X", "&l0O", "&l7H", "&l2A", "&l4D", "&l1E", "&l64F", "&l0S",
                          "*r-3U", "*o3W", "*t3J", "*v255A", "*v255B", "*v255C", "*v0I", "*v0A", "*v0B", "*v0C",
                          "*v1I", "*v1S"};
  EXPECT_EQ(commands, expected);
  // The palette command must carry exactly these three data bytes.
  pcl::Token const* palette = s.First("*o", 'W');
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->data, (pcl::Bytes{6, 4, 0}));
  EXPECT_FALSE(Contains(s.pjl, "GOOD"));
}

// One device serves every case, since only dpi, the options and the print-quality field change.
// Options 1 at 1200 dpi give "V1200", but at 600 dpi they give plain "600". Without
// DM_PRINTQUALITY, 1200 dpi drops to "600". Each header has exactly one RESOLUTION line.
TEST_F(RasHeaderTest, ResolutionLine) {
  struct Case {
    int dpi, options;
    bool field;
    char const* line;
  } const cases[] = {
      {300, 0, true, "300"}, {600, 0, true, "600"}, {1200, 0, true, "1200"},
      {1200, 1, true, "V1200"}, {600, 1, true, "600"}, {1200, 1, false, "600"},
  };
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  for (Case const& c : cases) {
    p->dpi = c.dpi;
    p->resOptions = c.options;
    if (c.field) p->devmode.dm.dmFields |= DM_PRINTQUALITY;
    else p->devmode.dm.dmFields &= ~DM_PRINTQUALITY;
    Lines const pjl = Header(p).pjl;
    EXPECT_TRUE(Contains(pjl, std::string("@PJL SET RESOLUTION=") + c.line)) << c.dpi << " " << c.options;
    EXPECT_EQ(CountPrefix(pjl, "@PJL SET RESOLUTION="), 1u);
  }
}

// Type 1 gives a proof line and type 2 a secure line. Either one is the first PJL line, with the
// PIN zero-padded to four digits (42 gives "0042"). Type 0 writes neither.
TEST_F(RasHeaderTest, ProofAndSecurePin) {
  struct Case {
    int type;
    DWORD pin;
    char const* line;
  } const cases[] = {
      {1, 42, "@PJL ZEVPROOF PASSWORD=0042"},
      {2, 7, "@PJL ZEVSECURE PASSWORD=0007"},
      {2, 1234, "@PJL ZEVSECURE PASSWORD=1234"},
      {2, 9999, "@PJL ZEVSECURE PASSWORD=9999"},
  };
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  for (Case const& c : cases) {
    p->devmode.priv.wJobType = SHORT(c.type);
    p->devmode.priv.dwJobPin = c.pin;
    Lines const pjl = Header(p).pjl;
    ASSERT_FALSE(pjl.empty());
    EXPECT_EQ(pjl.front(), c.line);
  }
  p->devmode.priv.wJobType = 0;
  Lines const pjl = Header(p).pjl;
  EXPECT_EQ(CountPrefix(pjl, "@PJL ZEVPROOF") + CountPrefix(pjl, "@PJL ZEVSECURE"), 0u);
}

// The account id comes first and unquoted. USERID takes the account user, or the job user name
// when there is none. JOBNAME follows the cases as traced: with id 12 and only the job user bob,
// an empty JOBNAME is still written, but with ann and bob it is not. A job name alone, or nothing
// at all, writes no line.
TEST_F(RasHeaderTest, AccountingLine) {
  struct Case {
    char const *account, *user, *jobUser, *jobName, *line;
  } const cases[] = {
      {"", "", "", "", nullptr},
      {"12", "", "", "", "@PJL ZEVJOBACCOUNTJOB JOBACCOUNTID=12"},
      {"12", "ann", "", "rep", "@PJL ZEVJOBACCOUNTJOB JOBACCOUNTID=12 USERID=\"ann\" JOBNAME=\"rep\""},
      {"12", "", "bob", "rep", "@PJL ZEVJOBACCOUNTJOB JOBACCOUNTID=12 USERID=\"bob\" JOBNAME=\"rep\""},
      {"12", "", "", "rep", "@PJL ZEVJOBACCOUNTJOB JOBACCOUNTID=12 JOBNAME=\"rep\""},
      {"12", "ann", "bob", "", "@PJL ZEVJOBACCOUNTJOB JOBACCOUNTID=12 USERID=\"ann\""},
      {"12", "", "bob", "", "@PJL ZEVJOBACCOUNTJOB JOBACCOUNTID=12 USERID=\"bob\" JOBNAME=\"\""},
      {"", "ann", "", "rep", "@PJL ZEVJOBACCOUNTJOB USERID=\"ann\" JOBNAME=\"rep\""},
      {"", "ann", "", "", "@PJL ZEVJOBACCOUNTJOB USERID=\"ann\""},
      // Only the job user name: the raster header names no job after it.
      {"", "", "bob", "", "@PJL ZEVJOBACCOUNTJOB USERID=\"bob\""},
      {"", "", "", "rep", nullptr},
  };
  for (Case const& c : cases) {
    // A fresh device for each case, because strings sent by escape stay on the device.
    PDEV* p = Device();
    ASSERT_NE(p, nullptr);
    // Only the non-empty fields are sent, so an empty field means that escape never reached the
    // device.
    if (*c.account) Send(p, kEscAccountId, c.account);
    if (*c.user) Send(p, kEscAccountUser, c.user);
    if (*c.jobUser) Send(p, kEscJobUserName, c.jobUser);
    if (*c.jobName) Send(p, kEscAccountJobName, c.jobName);
    Lines const pjl = Header(p).pjl;
    if (c.line) {
      EXPECT_TRUE(Contains(pjl, c.line)) << c.line;
    }
    EXPECT_EQ(CountPrefix(pjl, "@PJL ZEVJOBACCOUNTJOB"), c.line ? 1u : 0u) << c.account << c.user << c.jobUser << c.jobName;
  }
}

// Quotes, CR, LF and ESC in handed-over names would end the quoted value or the line, or start
// a command: they become spaces and the rest stays.
TEST_F(RasHeaderTest, JobStringsCannotBreakTheirLine) {
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  // The literal is split after "\x1b" so the following 'E' is not read as another hex digit of the
  // escape.
  Send(p, kEscJobName, "a\"b\rc\nd\x1b" "E@PJL ENTER LANGUAGE=X");
  Send(p, kEscAccountUser, "u\"x\n@PJL EOJ");
  pcl::Stream const s = Header(p);
  EXPECT_TRUE(Contains(s.pjl, "@PJL JOB NAME = \"a b c d E@PJL ENTER LANGUAGE=X\""));
  EXPECT_TRUE(Contains(s.pjl, "@PJL ZEVJOBACCOUNTJOB USERID=\"u x @PJL EOJ\""));
  // A single ENTER LANGUAGE line shows that the text sent in the name stayed inside its quotes.
  EXPECT_EQ(CountPrefix(s.pjl, "@PJL ENTER LANGUAGE="), 1u);
  EXPECT_EQ(CountPrefix(s.pjl, "@PJL EOJ"), 0u);
  EXPECT_EQ(s.Commands().front(), "E");  // the only reset is the header's own
}

// The header goes out whole and unchanged however long the job name: it does not pass through
// the raster command buffer.
TEST_F(RasHeaderTest, LongestJobNameGoesOutWhole) {
  HANDLE printer = AddPrinter(u"long", kModel3300);
  QVDEVMODE dm = Defaults(printer);
  dm.priv.wResFontSwitch = 1;
  PDEV* p = Enable(printer, &dm.dm);
  ASSERT_NE(p, nullptr);
  devices_.push_back(p);
  std::string const name(5000, 'n');  // the escape keeps at most 4096 bytes
  Send(p, kEscJobName, name);
  DOC_INFO_1W doc{nullptr, nullptr, nullptr};
  // Starting the spool job sends the device's writes to the printer's port file.
  ASSERT_NE(StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  SURFOBJ so = SurfaceOf(p);
  ASSERT_TRUE(DrvStartDoc(&so, nullptr, 1));
  // Taken before the header is written, to compare with the bytes delivered.
  std::string const expected = RasDocHeaderBytes(p);
  ASSERT_TRUE(bRasDocHeader(p));
  EXPECT_TRUE(p->flags & kFlagHeaderWritten);
  // The second call writes nothing, because kFlagHeaderWritten is already set.
  ASSERT_TRUE(bRasDocHeader(p));  // once per job
  // Pushes the buffered bytes out before EndDocPrinter closes the job.
  ASSERT_TRUE(FlushBuffer(p));
  ASSERT_TRUE(EndDocPrinter(printer));
  std::string const delivered = win32::test::MachineRoot::read_file(PortFile(u"long"));
  EXPECT_TRUE(delivered == expected);
  // The 5000-byte name arrives as exactly 4096 characters.
  EXPECT_TRUE(Contains(pcl::Decode(delivered).pjl, "@PJL JOB NAME = \"" + std::string(4096, 'n') + "\""));
}

// Each paper gives its size command, followed by &l4D, &l1E and its own length. Paper 9 gives 26A
// and 68F, and the unknown 9999 falls back to the same pair.
TEST_F(RasHeaderTest, PaperAndPageSetUp) {
  struct Case {
    int paper;
    char const *size, *length;
  } const cases[] = {{9, "&l26A", "&l68F"}, {1, "&l2A", "&l64F"}, {8, "&l27A", "&l97F"},
                     {275, "&l102A", "&l66F"}, {9999, "&l26A", "&l68F"}};
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  for (Case const& c : cases) {
    p->paperId = c.paper;
    Lines const commands = Header(p).Commands();
    auto const at = std::find(commands.begin(), commands.end(), c.size);
    ASSERT_NE(at, commands.end()) << c.paper;
    // Makes sure that at[1] through at[3] exist before they are read.
    ASSERT_GE(commands.end() - at, 4);
    EXPECT_EQ(at[1], "&l4D");
    EXPECT_EQ(at[2], "&l1E");
    EXPECT_EQ(at[3], c.length) << c.paper;
  }
}

TEST_F(RasHeaderTest, DuplexSourceCopies) {
  struct Case {
    short duplex;
    int source;
    short copies;
    char const *sides, *tray, *count;
  } const cases[] = {
      {1, 1, 1, "&l0S", "&l1H", "&l1X"},   {2, 4, 3, "&l1S", "&l2H", "&l3X"},
      {3, 257, 2, "&l2S", "&l4H", "&l2X"}, {3, 258, 1, "&l2S", "&l6H", "&l1X"},
      {1, 259, 1, "&l0S", "&l5H", "&l1X"}, {1, 260, 1, "&l0S", "&l9H", "&l1X"},
      {1, 7, 1, "&l0S", "&l7H", "&l1X"},   {1, 262, 1, "&l0S", "&l1H", "&l1X"},
  };
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  // Without these field bits the source and copies in the devmode would not be tested.
  p->devmode.dm.dmFields |= DM_DEFAULTSOURCE | DM_COPIES;
  // Duplex 1, 2 and 3 give 0S, 1S and 2S. Source 262 selects tray 1H, like source 1. Only source 4
  // adds MANUALFEED=ON.
  for (Case const& c : cases) {
    p->devmode.dm.dmDuplex = c.duplex;
    p->devmode.dm.dmDefaultSource = SHORT(c.source);
    p->devmode.dm.dmCopies = c.copies;
    Lines const commands = Header(p).Commands();
    EXPECT_TRUE(Contains(commands, c.sides)) << c.duplex;
    EXPECT_TRUE(Contains(commands, c.tray)) << c.source;
    EXPECT_TRUE(Contains(commands, c.count)) << c.copies;
    EXPECT_EQ(Contains(Header(p).pjl, "@PJL SET MANUALFEED=ON"), c.source == 4);
  }
}

// Every tray from 1 to the count gets the same weight. Media 6 names four trays, and the unknown 9
// gives MEDIUMLIGHT, like 2.
TEST_F(RasHeaderTest, TrayWeights) {
  struct Case {
    int media;
    char const* weight;
    std::size_t trays;
  } const cases[] = {{1, "LIGHT", 5}, {2, "MEDIUMLIGHT", 5}, {3, "MEDIUM", 5}, {4, "MEDIUMHEAVY", 5},
                     {5, "HEAVY", 5}, {6, "TRANSPARENCY", 4}, {9, "MEDIUMLIGHT", 5}};
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  for (Case const& c : cases) {
    p->devmode.priv.wMediaType = WORD(c.media);
    Lines const pjl = Header(p).pjl;
    EXPECT_EQ(CountPrefix(pjl, "@PJL SET ZEVMEDIAINTRAY"), c.trays) << c.media;
    for (std::size_t tray = 1; tray <= c.trays; ++tray)
      EXPECT_TRUE(Contains(pjl, "@PJL SET ZEVMEDIAINTRAY" + std::to_string(tray) + "=" + c.weight)) << c.media;
  }
}

// Orientation digit of the raster header, with the long-paper and envelope remapping of the
// special-paper model (CP-4500A3) and the top offset of paper 274.
TEST_F(RasHeaderTest, OrientationWithRemapping) {
  struct Case {
    bool special;
    int paper;
    bool landscape;
    short landDirect;
    int media;
    char const* orient;
    bool offset;
  } const cases[] = {
      {false, 9, false, 0, 0, "&l0O", false}, {false, 9, true, 0, 0, "&l3O", false},
      {false, 9, true, 1, 0, "&l1O", false},  {true, 272, false, 0, 0, "&l2O", false},
      {true, 273, true, 0, 0, "&l1O", false}, {true, 274, true, 0, 0, "&l2O", true},
      {true, 274, true, 1, 0, "&l0O", false}, {true, 274, false, 0, 0, "&l3O", false},
      // Envelopes keep their media type in bits 4-7: a user type (12-15) turns them.
      {true, 73, false, 0, 0xC0, "&l3O", false}, {true, 73, false, 0, 0x30, "&l0O", false},
      {true, 73, false, 0, 0x0C, "&l0O", false},
      {false, 274, true, 0, 0, "&l3O", false},
  };
  for (Case const& c : cases) {
    // A new device for each case, since the model changes. The ASSERT then checks that the model
    // chosen is the special-paper one exactly when the case expects it.
    PDEV* p = Device([](QVDEVMODE&) {}, c.special ? kModel4500 : kModel3300);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(SpecialPaperModel(p), c.special);
    p->paperId = c.paper;
    p->landscapeSwap = c.landscape;
    p->devmode.priv.wLandDirect = c.landDirect;
    p->devmode.priv.wMediaType = WORD(c.media);
    Lines const commands = Header(p).Commands();
    // Paper 274 in landscape gives 2O and the -226Z offset on the special model. With wLandDirect
    // 1 it gives 0O and no offset, and on the plain model it stays 3O, as paper 9 does.
    EXPECT_TRUE(Contains(commands, c.orient)) << c.paper << " " << c.landscape << " " << c.landDirect;
    EXPECT_EQ(Contains(commands, "&l-226Z"), c.offset) << c.paper;
    // Papers 272 to 274 on the special model also always select tray 4H.
    if (c.special && c.paper >= 272 && c.paper <= 274) {
      EXPECT_TRUE(Contains(commands, "&l4H"));
    }
  }
}

TEST_F(RasHeaderTest, MediaTable) {
  struct Case {
    int source, weight;
    bool special;
    int pclSource;
    char const *type, *weightText, *name;
  } const cases[] = {
      {1, 3, false, 1, "PLAIN\n", "MEDIUM\n", "Plain"},
      {4, 6, false, 4, "TRANSPARENCY\n", nullptr, "Transparency"},
      {257, 11, false, 4, "GLOSSY\n", nullptr, "Glossy"},
      {259, 9, false, 5, "LABELS\n", "MEDIUM\n", "Labels"},
      {260, 12, true, 20, "USERTYPE4\n", nullptr, "Plain"},
      {261, 15, true, 21, "USERTYPE1\n", nullptr, "Plain"},
      {262, 13, false, 22, "PLAIN\n", nullptr, "Plain"},
      {258, 8, false, 4, nullptr, nullptr, ""},
      {7, 3, false, 7, nullptr, nullptr, ""},
      {514, 3, false, 7, nullptr, nullptr, "Transparency"},
      {520, 3, false, 7, nullptr, nullptr, "Glossy"},
  };
  PDEV* plain = Device();
  PDEV* special = Device([](QVDEVMODE&) {}, kModel4500);
  ASSERT_TRUE(plain && special);
  auto str = [](char const* s) { return std::string(s ? s : "<none>"); };
  for (Case const& c : cases) {
    // Source 257 with weight 11 gives PCL source 4 and GLOSSY with no weight text. Source 260 with
    // weight 12 on the special model gives 20 and USERTYPE4. Source 258 gives no type at all.
    MediaSourceAndType const m = GetMediaSourceAndType(c.special ? special : plain, c.source, c.weight);
    EXPECT_EQ(m.pclSource, c.pclSource) << c.source;
    EXPECT_EQ(str(m.pjlType), str(c.type)) << c.source << " " << c.weight;
    EXPECT_EQ(str(m.pjlWeight), str(c.weightText)) << c.source << " " << c.weight;
    EXPECT_EQ(str(m.mediaName), str(c.name)) << c.source;
  }
  // With wMPFisManual set, source 4 maps to PCL source 2 instead of 4.
  plain->devmode.priv.wMPFisManual = 1;
  EXPECT_EQ(GetMediaSourceAndType(plain, 4, 1).pclSource, 2);
}

// Cover printing: the first page takes the cover's source and weight.
TEST_F(RasHeaderTest, CoverSubstitution) {
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  p->devmode.priv.wCoverPrint = 1;
  p->devmode.priv.wSourceCover = 4;
  p->devmode.priv.wCoverPrintThick = 5;
  p->devmode.priv.wMediaType = 1;
  // On page 1 the cover's source 4 and weight 5 take over, so tray 1 reads HEAVY. On page 2 the
  // weight falls back to wMediaType 1.
  p->pageCount = 1;
  EXPECT_EQ(PageSource(p), 4);
  EXPECT_EQ(PageWeight(p), 5);
  EXPECT_TRUE(Contains(Header(p).pjl, "@PJL SET ZEVMEDIAINTRAY1=HEAVY"));
  p->pageCount = 2;
  EXPECT_EQ(PageWeight(p), 1);
}

// Binding edge and origin shift by page parity: a 10 mm gutter at 600 dpi is 236 pixels.
TEST_F(RasHeaderTest, GutterByEdgeAndParity) {
  struct Case {
    int edge;
    short duplex;
    short portDirect, back;
    int position;
    LONG oddX, oddY, evenX, evenY;
  } const cases[] = {
      {1, 1, 0, 0, 1, 236, 0, 236, 0}, {2, 1, 0, 0, 2, 0, 236, 0, 236}, {3, 1, 0, 0, 3, 0, 0, 0, 0},
      {4, 1, 0, 0, 4, 0, 0, 0, 0},     {1, 2, 0, 0, 1, 236, 0, 0, 0},   {2, 2, 0, 0, 2, 0, 236, 0, 0},
      {3, 2, 0, 0, 3, 0, 0, 236, 0},   {4, 3, 0, 0, 4, 0, 0, 0, 236},   {1, 2, 1, 0, 3, 0, 0, 236, 0},
      {1, 2, 1, 1, 1, 236, 0, 0, 0},   {1, 2, 0, 1, 3, 0, 0, 236, 0},   {0, 2, 0, 0, 0, 0, 0, 0, 0},
  };
  PDEV* p = Device();
  ASSERT_NE(p, nullptr);
  p->dpi = 600;
  // With this band width the shift comes to 236 pixels at 600 dpi in every shifted case below.
  p->devmode.priv.wBandWidth = 100;
  for (Case const& c : cases) {
    // Bit 0x10 turns the gutter on, and the low bits choose the edge.
    p->devmode.priv.wBandArea = SHORT(0x10 | c.edge);
    p->devmode.dm.dmDuplex = c.duplex;
    p->devmode.priv.wPortDirect = c.portDirect;
    p->devmode.priv.wReserved298 = c.back;
    // In simplex, both pages shift alike. In duplex 2, edges 1 and 2 shift only the odd page,
    // while edge 3 shifts the even page in x. wPortDirect 1 moves edge 1 to position 3. Edge 0
    // gives position 0 and no shift.
    EXPECT_EQ(GetBandInfo(p), c.position) << c.edge;
    POINTL const odd = GetBandWidth(p, 1), even = GetBandWidth(p, 2);
    EXPECT_EQ(odd.x, c.oddX) << c.edge << " " << c.duplex;
    EXPECT_EQ(odd.y, c.oddY) << c.edge << " " << c.duplex;
    EXPECT_EQ(even.x, c.evenX) << c.edge << " " << c.duplex;
    EXPECT_EQ(even.y, c.evenY) << c.edge << " " << c.duplex;
  }
  p->devmode.priv.wBandArea = 0x01;  // the edge without the gutter switch: no shift
  EXPECT_EQ(GetBandWidth(p, 1).x, 0);
}

// Page header, band framing and the ends, through the raster command buffer.
TEST_F(RasHeaderTest, PageHeaderFramingAndEnds) {
  struct Case {
    short duplex, back;
    DWORD page;
    char const* side;
  } const cases[] = {{1, 0, 1, nullptr}, {2, 0, 1, "&a1G"}, {2, 1, 1, "&a2G"}, {3, 0, 2, "&a0G"}};
  for (Case const& c : cases) {
    PDEV* p = Device();
    ASSERT_NE(p, nullptr);
    p->dpi = 600;
    p->devmode.dm.dmFields |= DM_PRINTQUALITY;
    p->devmode.dm.dmDuplex = c.duplex;
    p->devmode.priv.wReserved298 = c.back;
    // sheetsSent is one less than the page under test, so case 4 builds the header of page 2.
    p->sheetsSent = c.page - 1;
    BYTE buffer[kRasterCommandSize];
    // The buffer is enough for this test, and commandCount 0 starts it empty.
    p->command = buffer;  // the buffer alone: nothing reaches a spool buffer here
    p->commandCount = 0;
    ASSERT_TRUE(bRasOutputHeader(p));
    ASSERT_TRUE(RasSetAreaSize(p, POINTL{0, 128}, 4800, 64));
    ASSERT_TRUE(RasSetEnd(p));
    // Only the bytes counted in commandCount are decoded.
    pcl::Stream const s = pcl::Decode(std::string_view(reinterpret_cast<char*>(buffer), p->commandCount));
    // Cleared before the stack buffer goes out of scope, so the device keeps no pointer to it.
    p->command = nullptr;
    Lines expected = {"&u600D", "*t600R"};
    // A side command appears only in duplex. Duplex 2 gives 1G on the front and 2G with
    // wReserved298 set, and duplex 3 on page 2 gives 0G.
    if (c.side) expected.push_back(c.side);
    // The origin {0,128} gives 0X and 128Y. Then come 64 rows as T and 4800 as S, and the raster
    // start 1A and end 0C.
    for (char const* cmd : {"*p0X", "*p128Y", "*r64T", "*r4800S", "*r1A", "*r0C"}) expected.push_back(cmd);
    EXPECT_EQ(s.Commands(), expected) << c.duplex << " " << c.page;
  }
}

}  // namespace
}  // namespace keld::render::test

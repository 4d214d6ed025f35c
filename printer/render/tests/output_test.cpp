// The output routines: the formatter, PCL command combining, the 4096-byte spool writes and
// the error bit of a failed write.
#include "support/render_fixture.h"

#include <output.h>

#include <cstring>
#include <string>

namespace keld::render::test {
namespace {

// Fills the buffer with 0xCC before formatting, so a missing terminator would show as stray bytes
// in the returned string, which is read up to the first NUL.
std::string Format(char const* format, auto... args) {
  char out[64];
  std::memset(out, 0xCC, sizeof out);
  SPRINTF(out, sizeof out, format, args...);
  return out;
}

TEST(Sprintf, FormatsEachConversion) {
  // A width pads with zeros, so "%4d" of 42 gives "0042". %l takes a LONG, %s of a null pointer
  // adds nothing, and %b gives true or false. %f reads a value with 8 fraction bits and prints up
  // to three decimals without trailing zeros: 0x143 is 323/256 = 1.2617, printed "1.262", and
  // 0x500 is 5. An unknown conversion such as %q prints its letter.
  EXPECT_EQ(Format("%4d", 42), "0042");
  EXPECT_EQ(Format("%d|%u|%l", -7, 4000000000u, LONG(-123456)), "-7|4000000000|-123456");
  EXPECT_EQ(Format("%X %x", 0xBEEFu, 255u), "BEEF FF");
  EXPECT_EQ(Format("%c%s%s", 'A', "bc", static_cast<char const*>(nullptr)), "Abc");
  EXPECT_EQ(Format("%b %b", 1, 0), "true false");
  EXPECT_EQ(Format("%f", std::int32_t(0x143)), "1.262");
  EXPECT_EQ(Format("%f", std::int32_t(-0x180)), "-1.5");
  EXPECT_EQ(Format("%f", std::int32_t(0x500)), "5");
  EXPECT_EQ(Format("%f", std::int32_t(0x101)), "1.004");
  EXPECT_EQ(Format("100%% %q"), "100% q");
}

// The size passed to SPRINTF counts the terminator, and the return value excludes it. Size 5 keeps
// "abcd" and leaves out[5] untouched. Size 1 writes only the terminator. Size 4 cuts "-9999" to
// "-99".
TEST(Sprintf, NeverWritesPastItsBuffer) {
  char out[8];
  std::memset(out, 0xCC, sizeof out);
  EXPECT_EQ(SPRINTF(out, 5, "%s", "abcdefgh"), 4);
  EXPECT_STREQ(out, "abcd");
  EXPECT_EQ(static_cast<unsigned char>(out[5]), 0xCC);
  EXPECT_EQ(SPRINTF(out, 1, "%d", 12345), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(SPRINTF(out, 4, "%4d", -9999), 3);
  EXPECT_STREQ(out, "-99");
}

// A device with a document started on a printer whose port is a file.
class OutputTest : public RasterDocumentTest {
 protected:
  // Each test gets a printer named "out" whose port is a file, and Delivered() reads back what
  // reached that file.
  OutputTest() : RasterDocumentTest(u"out") {}
};

// A command whose last flag is FALSE leaves its group open. The next command with the same prefix
// then adds only its value and letter, and the TRUE flag closes the group with an upper-case
// letter ("\x1b&l1o26A"). After a closed group, or when the prefix differs, the full prefix is
// written again. A letter of 0 writes the value alone.
TEST_F(OutputTest, CommandsOfOneGroupShareTheirPrefix) {
  EXPECT_TRUE(WriteCommand(p_, "\x1b&l", 'o', "1", FALSE));
  EXPECT_TRUE(WriteCommand(p_, "\x1b&l", 'a', "26", TRUE));
  EXPECT_TRUE(WriteCommand(p_, "\x1b&l", 'o', "1", FALSE));
  EXPECT_TRUE(WriteCommand(p_, "\x1b*t", 'r', "600", TRUE));
  EXPECT_TRUE(WriteCommand(p_, "\x1b&l", 'A', "2", TRUE));
  EXPECT_TRUE(WriteCommand(p_, "\x1b%", 0, "-12345X", FALSE));
  EXPECT_EQ(Delivered(), "\x1b&l1o26A\x1b&l1o\x1b*t600R\x1b&l2A\x1b%-12345X");
}

// These commands go through the command buffer and reach the port only after FlushCommandBuffer. A
// negative value keeps its sign. A letter that is not a letter ('1') is refused and adds nothing.
TEST_F(OutputTest, RasterCommandsCombineAndRefuseBadLetters) {
  EXPECT_TRUE(GenelatePCLCommand(p_, "\x1b*b", -12, 'y', FALSE));
  EXPECT_TRUE(GenelatePCLCommand(p_, "\x1b*b", 300, 'w', TRUE));
  EXPECT_FALSE(GenelatePCLCommand(p_, "\x1b*b", 1, '1', TRUE));
  EXPECT_TRUE(FlushCommandBuffer(p_));
  EXPECT_EQ(Delivered(), "\x1b*b-12y300W");
}

// The first GL/2 write switches language with "\x1b%0B", and the following GL/2 write adds no
// second switch. Going back writes "\x1b%0A". The next &l command repeats its prefix although the
// last &l group was left open.
TEST_F(OutputTest, LanguageSwitchWritesOnlyOnChangeAndForgetsThePrefix) {
  EXPECT_TRUE(WriteCommand(p_, "\x1b&l", 'o', "1", FALSE));
  EXPECT_TRUE(WriteGL2(p_, "PU%d,%d;", 10, 20));
  EXPECT_TRUE(WriteGL2(p_, "PD;"));
  EXPECT_TRUE(ChangeGL_PCLMode(p_, FALSE));
  EXPECT_TRUE(WriteCommand(p_, "\x1b&l", 'a', "4", TRUE));
  EXPECT_EQ(Delivered(), "\x1b&l1o\x1b%0BPU10,20;PD;\x1b%0A\x1b&l4A");
}

// The guard refuses the second spool write. The first 5000 bytes give one 4096-byte write and keep
// 904 bytes buffered. The second call fills the buffer again (904 + 5000), and that write fails
// and sets kErrorWrite. After that, no call reaches the spooler, since the refused count stays at
// 1, and each call returns FALSE.
TEST_F(OutputTest, SpoolerSeesWholeBuffersAndAFailedWriteStopsTheJob) {
  std::string const block(5000, 'x');
  win32::SpoolWriteFailure guard(2);
  EXPECT_TRUE(WriteBuffer(p_, block.data(), DWORD(block.size())));  // one 4096-byte write
  EXPECT_EQ(p_->spoolCount, 5000u - 4096u);
  EXPECT_EQ(guard.refused(), 0);
  EXPECT_FALSE(WriteBuffer(p_, block.data(), DWORD(block.size())));  // the second write fails
  EXPECT_EQ(guard.refused(), 1);
  EXPECT_TRUE(p_->errorFlags & kErrorWrite);
  // From now on nothing is written and every page call fails.
  EXPECT_FALSE(WriteBuffer(p_, "y", 1));
  EXPECT_FALSE(FlushBuffer(p_));
  SURFOBJ so = SurfaceOf(p_);
  EXPECT_FALSE(DrvStartPage(&so));
  EXPECT_FALSE(DrvSendPage(&so));
  EXPECT_FALSE(DrvEndDoc(&so, 0));
  EXPECT_EQ(guard.refused(), 1);
  EXPECT_FALSE(EndDocPrinter(printer_));
}

}  // namespace
}  // namespace keld::render::test

// keld-print as a user runs it: a fresh machine root, the test page with its PNG preview, and
// the failures that must say what is wrong and deliver no job.
#include <support/machine_root.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The result of one run: exit stays -1 when the process did not end normally, and err is
// everything it wrote to stderr.
struct Outcome {
  int exit = -1;
  std::string err;
};

// Runs keld-print with the arguments; stderr is captured.
Outcome KeldPrint(std::string const& args, std::filesystem::path const& dir) {
  std::filesystem::path const err = dir / "stderr.txt";
  // The command goes through the shell, so stderr is redirected into a file in `dir` and read back
  // once the run has ended.
  std::string const command = std::string(KELD_PRINT) + " " + args + " 2>" + err.string();
  int const status = std::system(command.c_str());
  // A run killed by a signal gives exit -1, a value no test expects, so such a run fails every
  // check.
  return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, win32::test::MachineRoot::read_file(err)};
}

// Each test gets a fresh machine root, and the machine folder is passed as its "machine"
// subfolder, so no test sees printers or data installed by another.
class KeldPrintTest : public win32::test::MachineRootTest {
 protected:
  std::filesystem::path Dir() const { return root().path(); }
  std::string Root() const { return "--root " + (Dir() / "machine").string(); }
};

TEST_F(KeldPrintTest, TestPageWithPreview) {
  auto const job = Dir() / "job.prn", png = Dir() / "page.png";
  Outcome const run = KeldPrint(Root() + " --model \"Zozarad CP-2100\" --raster --test-page --png " + png.string() + " -o " +
                                job.string(),
                            Dir());
  ASSERT_EQ(run.exit, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(job));  // the stream's content comes with the job commands
  std::string const image = win32::test::MachineRoot::read_file(png);
  ASSERT_GT(image.size(), 1000u);
  // A PNG file begins with byte 0x89 followed by "PNG", so characters 1 to 3 are compared.
  EXPECT_EQ(image.substr(1, 3), "PNG");
  // The printer and the data set stay installed: a second run prints without installing.
  EXPECT_TRUE(std::filesystem::exists(Dir() / "machine" / "spool" / "drivers" / "w32x86" / "3" / "libKELD_UM.so"));
}

TEST_F(KeldPrintTest, DamagedImagesAreRefusedWithoutAJob) {
  auto const job = Dir() / "job.prn";
  struct Case {
    char const* name;
    std::string bytes;
  } const cases[] = {
      {"cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20)},
      {"cut.jpg", std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11)},
      {"text.jpg", "not an image at all"},
      {"missing.png", ""},
  };
  // Every case must exit 1, name its file on stderr and leave no job file; one case that wrote a
  // job would also fail the cases after it.
  for (Case const& c : cases) {
    auto const file = Dir() / c.name;
    // An empty byte string writes no file, so "missing.png" names a path that does not exist.
    if (!c.bytes.empty()) std::ofstream(file, std::ios::binary) << c.bytes;
    Outcome const run = KeldPrint(Root() + " " + file.string() + " -o " + job.string(), Dir());
    EXPECT_EQ(run.exit, 1) << c.name;
    EXPECT_NE(run.err.find(c.name), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(job)) << c.name;
  }
}

// Without --raster this model cannot draw the page, so the run must fail and point the user at
// --raster.
TEST_F(KeldPrintTest, AModelThatDoesNotDrawYetGivesNoJob) {
  auto const job = Dir() / "job.prn";
  Outcome const run = KeldPrint(Root() + " --model \"Zozarad CP-2100\" --test-page -o " + job.string(), Dir());
  EXPECT_EQ(run.exit, 1);
  EXPECT_NE(run.err.find("--raster"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(job));
}

// The error must name both the unknown model and the driver folder the model was looked for in.
TEST_F(KeldPrintTest, UnknownModelNamesTheModelAndTheFolder) {
  auto const job = Dir() / "job.prn";
  Outcome const run = KeldPrint(Root() + " --model \"Zozarad CP-9999\" --test-page -o " + job.string(), Dir());
  EXPECT_EQ(run.exit, 1);
  EXPECT_NE(run.err.find("Zozarad CP-9999"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("w32x86/3"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(job));
}

// Argument errors exit 2, apart from the 1 of a failed job, and print the usage. The cases cover
// no arguments, an image together with --test-page, a copy count of 0, an unknown duplex word and
// an unknown option.
TEST_F(KeldPrintTest, BadArgumentsShowTheUsage) {
  for (char const* args : {"", "--test-page a.png", "--copies 0 --test-page", "--duplex sideways --test-page", "--bogus"}) {
    Outcome const run = KeldPrint(Root() + " " + args, Dir());
    EXPECT_EQ(run.exit, 2) << args;
    EXPECT_NE(run.err.find("usage:"), std::string::npos) << args;
  }
}

}  // namespace

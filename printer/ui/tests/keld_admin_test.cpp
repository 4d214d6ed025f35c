// keld-admin as the README uses it: install into a fresh root, show the choices in English
// and German, change a setting.
#include <support/machine_root.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class KeldAdminTest : public win32::test::MachineRootTest {
 protected:
  // Runs keld-admin on the test's root; the output and the exit status.
  std::string Run(std::string const& arguments, int* status = nullptr, std::string const& environment = "") {
    // The environment assignments go in front of the command so the shell sets them for keld-admin
    // alone. KELD_ADMIN sits between adjacent string literals, so it has to be a string literal
    // itself. The root path is single-quoted, and stderr is merged into the output so that error
    // text shows up in failure messages.
    std::string const command = environment + " " KELD_ADMIN " --root '" + root().path().string() + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    // Reads until fread returns 0 and appends exactly n bytes each time, so a short last chunk is
    // kept whole.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    int const code = pclose(pipe);
    // pclose returns a wait status, and WEXITSTATUS turns it into the program's exit code. A null
    // status pointer skips this step.
    if (status) *status = WEXITSTATUS(code);
    return output;
  }
};

TEST_F(KeldAdminTest, InstallCapsAndSettings) {
  int status = -1;
  // Every later call names "Office", so the install has to succeed first.
  Run("install --model 'Zozarad CP-3300D' --name Office", &status);
  ASSERT_EQ(status, 0);
  std::string const english = Run("caps Office", &status, "W32_LOCALE=en_US");
  ASSERT_EQ(status, 0) << english;
  EXPECT_NE(english.find("Paper: *Letter"), std::string::npos) << english;
  EXPECT_NE(english.find("Source: *Automatically Select"), std::string::npos) << english;
  EXPECT_NE(english.find("PrintRate: 33 ppm"), std::string::npos) << english;
  // The same printer is read under two locales: the default paper is Letter under en_US and A4
  // under de_DE.
  std::string const german = Run("caps Office", &status, "W32_LOCALE=de_DE");
  ASSERT_EQ(status, 0) << german;
  EXPECT_NE(german.find("Paper: *A4"), std::string::npos) << german;
  EXPECT_NE(german.find("Automatische Auswahl"), std::string::npos) << german;
  std::string const settings = Run("settings Office --set dmCopies=3", &status);
  ASSERT_EQ(status, 0) << settings;
  // The newlines on both sides keep a line such as "dmCopies = 30" from matching.
  EXPECT_NE(settings.find("\ndmCopies = 3\n"), std::string::npos);
  // An unknown field and an unknown printer both give exit status 1.
  Run("settings Office --set dmNoSuchField=1", &status);
  EXPECT_EQ(status, 1);
  Run("caps Nobody", &status);
  EXPECT_EQ(status, 1);
}

}  // namespace

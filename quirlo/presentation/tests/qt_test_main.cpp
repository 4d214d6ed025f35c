// GoogleTest main for widget tests: one QApplication on the offscreen platform, and a live-line
// socket folder of the process's own, so whole-program tests running side by side never meet
// another test's server on the local feed.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "../../platform/tests/temp_dir.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  quirlo::testing::TempDir feedFolder;  // made with mode 0700, as the feed wants its folder
  ::setenv("QUIRLO_FEED_DIR", feedFolder.path().c_str(), 0);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

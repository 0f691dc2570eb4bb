// main() of the test programs without a window: takes the locale from the
// environment, as the workbench's QApplication does, so that a run under a
// decimal-comma locale (LC_ALL=de_DE.UTF-8) tests the libraries the way the
// workbench uses them.
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

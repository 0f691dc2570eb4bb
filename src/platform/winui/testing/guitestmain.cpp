// main() of the window tests: a QApplication (offscreen under CTest) around
// GoogleTest. Test programs link the object library winui_gtest_main.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

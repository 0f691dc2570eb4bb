#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

#include "gallery.h"

// Saves the gallery's picture as a test artifact (test-output/skingallery.png
// in the build folder) for a look by eye.
TEST(SkinGallery, ScreenshotIsSaved) {
  std::unique_ptr<QWidget> gallery(BuildSkinGallery());
  gallery->show();
  QApplication::setActiveWindow(gallery.get());
  gallery->setFocus();
  const QImage shot = gallery->grab().toImage();
  ASSERT_EQ(shot.size(), gallery->size());
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  const QString path = QDir(ZELK_TEST_OUTPUT_DIR).filePath("skingallery.png");
  // Written whole under another name and then renamed: copies of the test
  // run side by side read a whole picture, theirs or another's.
  QSaveFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(shot.save(&file, "PNG"));
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(QImage(path).size(), shot.size());
}

/*
 * Checks how Windows font descriptions become QFont objects: face names are replaced by installed
 * families, heights and weights are converted, and Latin faces carry a CJK fallback. The exact
 * family names make these tests depend on the fonts installed on the machine.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

#include "winui/fonts.h"

namespace {

TEST(Fonts, WindowsFacesHaveInstalledStandIns) {
  struct Case {
    const char* face;
    const char* want;
  } cases[] = {
      {"宋体", "Noto Serif CJK SC"},
      {"微软雅黑", "Noto Sans CJK SC"},
      {"幼圆", "Noto Sans CJK SC"},
      {"MS Shell Dlg", "Liberation Sans"},
      {"microsoft sans serif", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Some Face", "Some Face"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win::SubstituteFace(QString::fromUtf8(c.face)), QString::fromUtf8(c.want)) << c.face;
    // An unknown face passes through unchanged and has no installed font behind it, so what
    // QFontInfo would report for it is not fixed.
    if (QString::fromUtf8(c.want).startsWith("Some")) continue;
    // And the stand-in is really what Qt picks (the fonts are installed).
    EXPECT_EQ(QFontInfo(win::MakeFont(-14, FW_NORMAL, QString::fromUtf8(c.face))).family(), QString::fromUtf8(c.want))
        << c.face;
  }
}

TEST(Fonts, HeightsAndWeightsFollowGdi) {
  EXPECT_EQ(win::MakeFont(-14, FW_THIN, "Tahoma").pixelSize(), 14);       // character height
  const QFont cell = win::MakeFont(14, FW_THIN, "Microsoft Sans Serif");  // cell height
  // A positive height includes the space above and below the characters, so the pixel size has to
  // be smaller than 14 for the line height to come out near 14.
  EXPECT_NEAR(QFontMetrics(cell).height(), 14, 1);
  EXPECT_LT(cell.pixelSize(), 14);
  EXPECT_EQ(win::MakeFont(0, 0, "Arial").pixelSize(), 12);
  EXPECT_EQ(win::MakeFont(-12, FW_THIN, "Arial").weight(), QFont::Normal);
  // Weights collapse to two: 549 still counts as normal, while FW_SEMIBOLD, which is 600, is
  // already bold.
  EXPECT_EQ(win::MakeFont(-12, 549, "Arial").weight(), QFont::Normal);
  EXPECT_EQ(win::MakeFont(-12, FW_SEMIBOLD, "Arial").weight(), QFont::Bold);
  EXPECT_EQ(win::MakeFont(-12, FW_HEAVY, "Arial").weight(), QFont::Bold);
  // At 96 dots per inch, 9 points are 9 * 96 / 72 = 12 pixels; the minus sign marks a character
  // height.
  EXPECT_EQ(win::PointsToHeight(9), -12);
  EXPECT_EQ(win::DialogFont().pixelSize(), 11);

  LOGFONT lf;
  lf.lfHeight = 12;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  lf.lfFaceName = QString::fromUtf8("宋体");
  const QFont f = CreateFontIndirect(lf);
  EXPECT_TRUE(f.italic());
  EXPECT_EQ(f.weight(), QFont::Bold);
  EXPECT_EQ(f.families().value(0), "Noto Serif CJK SC");
}

TEST(Fonts, LatinFacesFallBackToCjkGlyphs) {
  const QFont f = win::MakeFont(-14, FW_NORMAL, "MS Shell Dlg");
  EXPECT_TRUE(f.families().contains("Noto Sans CJK SC"));
  EXPECT_TRUE(win::MakeFont(-14, FW_NORMAL, "Times New Roman").families().contains("Noto Serif CJK SC"));
}

}  // namespace

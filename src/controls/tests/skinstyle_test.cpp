/*
 * Checks the lookups behind the skin: owner-draw flags to a control state, language and Windows
 * version to a font, and an index to a table colour. The font rules take language and version as
 * arguments, so each combination can be tried on any machine. Colours are COLORREF values, with
 * blue in the high byte and red in the low one.
 */
#include <gtest/gtest.h>

#include "zelkcontrols/skincolors.h"
#include "zelkcontrols/skinfont.h"
#include "zelkcontrols/skinstyle.h"

namespace {

TEST(SkinStyle, StateFromOwnerDraw) {
  EXPECT_EQ(StateFromOwnerDraw(0), SKIN_NORMAL);
  EXPECT_EQ(StateFromOwnerDraw(ODS_FOCUS), SKIN_FOCUS);
  // Focus is decided before disabled, so a control with both flags gets the focus look.
  EXPECT_EQ(StateFromOwnerDraw(ODS_FOCUS | ODS_DISABLED), SKIN_FOCUS);
  EXPECT_EQ(StateFromOwnerDraw(ODS_DISABLED), SKIN_DISABLED);
  EXPECT_EQ(StateFromOwnerDraw(ODS_SELECTED), SKIN_NORMAL);
}

TEST(SkinFont, HeightsAndFacesBySystemAndVersion) {
  // The sign of the requested height is ignored: -12 and 14 count as 12 and 14. Chinese with
  // version code 6 or 8 gives a negative height, which GDI reads as character height instead of
  // cell height. Codes 5 and 0 keep it positive with the older face. Other languages get one more
  // than the request, 13 and 15, in both versions tried.
  struct Case {
    int h;
    bool chinese;
    int version;
    int height;
    const char* face;
  } cases[] = {
      {14, true, 8, -14, "微软雅黑"},
      {-12, true, 6, -12, "微软雅黑"},
      {14, true, 5, 14, "宋体"},
      {14, true, 0, 14, "宋体"},  // 5.2 and unknown versions read as 0
      {-12, false, 8, 13, "Times New Roman"},
      {14, false, 0, 15, "Times New Roman"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zelk::FontHeightFor(c.h, c.chinese, c.version), c.height) << c.h << " " << c.chinese << " " << c.version;
    EXPECT_EQ(zelk::DefaultFontFaceFor(c.chinese, c.version), QString::fromUtf8(c.face));
  }
  EXPECT_EQ(zelk::WindowsVersionCode(6, 2), 8);
  EXPECT_EQ(zelk::WindowsVersionCode(6, 1), 7);
  EXPECT_EQ(zelk::WindowsVersionCode(5, 0), 4);
  // Versions without a code of their own, 10.0 included, give 0 and so get the fonts of old
  // systems.
  EXPECT_EQ(zelk::WindowsVersionCode(5, 2), 0);
  EXPECT_EQ(zelk::WindowsVersionCode(10, 0), 0);
  EXPECT_EQ(GetWindowsVersion(), 8);
  // These ids are all Chinese locales: they share the primary language 4 in their low ten bits, as
  // in 2052 = 0x0804. 1033 is 0x0409, English.
  for (int id : {1028, 2052, 3076, 4100, 5124}) EXPECT_TRUE(zelk::IsChineseLocaleId(id)) << id;
  EXPECT_FALSE(zelk::IsChineseLocaleId(1033));
  EXPECT_EQ(GetCaptionFontHeight(), GetFontHeight(14));
  EXPECT_EQ(GetSmallFontHeight(), GetFontHeight(12));
}

TEST(SkinColors, TheEntriesTheProgramReads) {
  const CSkinColors* c = CSkinColors::Instance();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Get(CSkinColors::CaptionPanelFrom), 0xD4892Eu);
  EXPECT_EQ(c->Get(CSkinColors::CaptionPanelTo), 0xC56B1Fu);
  EXPECT_EQ(c->Get(CSkinColors::ChildFrameTopLine), 0xC6AD93u);
  EXPECT_EQ(c->Get(CSkinColors::ChildHeaderTo), 0xE5AE85u);
  EXPECT_EQ(c->Get(CSkinColors::PageTitleText), 0x674D3Bu);
  EXPECT_EQ(c->Get(CSkinColors::PageSubtitleText), 0x7C7675u);
  EXPECT_EQ(c->Get(CSkinColors::TreeText), 0x694530u);
  EXPECT_EQ(c->Get(CSkinColors::TreeLines), 0x737373u);
  EXPECT_EQ(c->Get(CSkinColors::MonitorText), 0x5D412Du);
  EXPECT_EQ(c->Get(8), 0xE5C8B6u);
  EXPECT_EQ(c->Get(35), 0xF0BEA7u);
  EXPECT_EQ(c->Get(56), 0xEDF5F5u);
  EXPECT_EQ(c->Get(57), 0u);
  EXPECT_EQ(CSkinColors::Instance(), c);
  // The trial-run wizards' set differs in entries 0 and 1 only.
  const CSkinColors& trial = CSkinColors::TrialRun();
  EXPECT_EQ(c->Get(0), 0xFFFFFFu);
  EXPECT_EQ(trial.Get(0), 0xE5D7D7u);  // RGB (215, 215, 229)
  EXPECT_EQ(trial.Get(1), 0xF7F3F3u);  // RGB (243, 243, 247)
  for (int i = 2; i <= CSkinColors::kCount; ++i) EXPECT_EQ(trial.Get(i), c->Get(i)) << i;
  // Comes last, because c points to the shared instance.
  CSkinColors::DeleteSingleton();
}

}  // namespace

// The texts the tuning controls and the graph show, in both languages, and
// what the current language chooses: the dialog font and the pictures.
#include <gtest/gtest.h>

#include "textbank/lanservices.h"
#include "usability/usabilitytexts.h"

namespace {

class Texts : public ::testing::Test {
 protected:
  void TearDown() override { lan->SetCurLanguage(start); }
  ISysLanServices* lan = CSingleton<ISysLanServices>::Instance();
  const int start = lan->GetCurLanguage();
};

TEST_F(Texts, EveryNumberShownExistsInBothLanguages) {
  using namespace usability;
  for (int language : {0, 1}) {
    ASSERT_NE(lan->SetCurLanguage(language), 0);
    for (int n : {kTextFontFace, kTextPrompt, kTextWarning, kTextEmptyValue, kTextInputError, kTextNoDecimals,
                  kTextNotANumber, kTextOutOfRange, kTextTitle1, kTextTitle2}) {
      EXPECT_NE(Text(n), QString("#%1").arg(n)) << "language " << language;
    }
    // Text 10147 takes the limits as the edits give them, whole or real.
    EXPECT_TRUE(OutOfRangeText("0", "31").contains("31"));
    EXPECT_TRUE(OutOfRangeText("0.1", "100").contains("0.1"));
  }
}

TEST_F(Texts, TheLanguageChoosesFontHeightAndPictures) {
  ASSERT_NE(lan->SetCurLanguage(0), 0);
  EXPECT_EQ(usability::DialogFontHeight(), 13);
  EXPECT_EQ(usability::PictureFile("icon/Usibility_help.bmp"), "icon/Usibility_help.bmp");
  ASSERT_NE(lan->SetCurLanguage(1), 0);
  EXPECT_EQ(usability::DialogFontHeight(), 14);
  EXPECT_EQ(usability::PictureFile("icon/Usibility_help.bmp"), "icon/Usibility_help_ENG.bmp");
  EXPECT_EQ(usability::PictureFile("FastDebugPic/mode"), "FastDebugPic/mode_ENG");
  EXPECT_FALSE(usability::DialogFont().family().isEmpty());
}

}  // namespace

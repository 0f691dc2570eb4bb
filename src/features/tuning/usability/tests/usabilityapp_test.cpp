// The library start's language choice from setting.ini and the dialog texts
// from the language INI.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "usability/usabilityapp.h"
#include "win/profile.h"
#include "winui/ctrlid.h"

namespace {

// Makes the parent folders first, because QFile::open does not create them. The bytes go out
// untranslated, so the line ends in the literals reach the file as written. A failed ASSERT_TRUE
// leaves only this helper; the calling test runs on.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class UsabilityApp : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString home() const { return dir.path() + "/"; }
};

TEST_F(UsabilityApp, TheSettingChoosesLanguageIniLocaleAndResources) {
  struct Case {
    const char* written;  // null: no setting file
    bool chineseTSet;     // the traditional text set exists
    const char* lanIni;   // expected language INI below the program folder ("" none)
    int locale;
    CUsabilityApp::Resources res;
    const char* writtenBack;
  };
  // Each row runs in a temporary folder of its own, so a setting.ini written back by one row
  // cannot decide the next. The null row expects "ChineseS" to be read back, so InitInstance must
  // store its default even where no file existed.
  const Case cases[] = {
      {nullptr, false, "config/SoftLan/chinese_S.ini", 2052, CUsabilityApp::Resources::Own, "ChineseS"},
      {"ChineseS", true, "config/SoftLan/chinese_S.ini", 2052, CUsabilityApp::Resources::Own, "ChineseS"},
      {"ChineseT", true, "config/SoftLan/chinese_T.ini", 1028, CUsabilityApp::Resources::ChineseT, "ChineseT"},
      // Without the traditional set the own texts stay (never no texts).
      {"ChineseT", false, "config/SoftLan/chinese_T.ini", 1028, CUsabilityApp::Resources::Own, "ChineseT"},
      // Another name changes nothing and is written back as it stands.
      {"English", true, "", 0, CUsabilityApp::Resources::Own, "English"},
  };
  for (const Case& c : cases) {
    QTemporaryDir d;
    const QString root = d.path() + "/";
    if (c.written) {
      QDir().mkpath(root + "language");
      ASSERT_TRUE(WritePrivateProfileString("Setting", "Language", c.written, root + "language/setting.ini"));
    }
    // Written before InitInstance, since m_resCurrent is checked straight after it and depends on
    // this file. The trailing T sets this text apart from the fallback passed to ResText below,
    // which shows where the answer came from.
    if (c.chineseTSet) WriteFile(root + "language/ChineseT/Usability.ini", "[IDD10012]\r\n10010=第一步T\r\n");
    CUsabilityApp app;
    ASSERT_TRUE(app.InitInstance(d.path()));
    // An empty lanIni must not be joined to root, or the row would expect the folder's path
    // instead of no path.
    const QString expectIni = *c.lanIni ? root + c.lanIni : QString();
    EXPECT_EQ(app.m_strLanIni, expectIni) << (c.written ? c.written : "none");
    EXPECT_EQ(app.m_nThreadLocale, c.locale);
    EXPECT_EQ(app.m_resCurrent, c.res);
    EXPECT_EQ(GetPrivateProfileString("Setting", "Language", "", root + "language/setting.ini"), c.writtenBack);
    EXPECT_EQ(app.ResText(10012, 10010, "第一步"),
              c.res == CUsabilityApp::Resources::ChineseT ? QString("第一步T") : QString("第一步"));
  }
}

TEST_F(UsabilityApp, DialogTextsComeFromTheLanguageIni) {
  CUsabilityApp app;
  ASSERT_TRUE(app.InitInstance(dir.path()));
  // The path is known only after InitInstance, so the texts must be read when the dialog is
  // filled, not at start. In the literals "\\t" puts a backslash and a t into the file, and the
  // lookup turns them into a tab.
  WriteFile(app.m_strLanIni,
            "[DIALOG]\r\n"
            "IDD236_DLG=Notch filters\r\n"
            "IDD236_1001=First\\tcolumn\r\n"
            "IDD236_1002=Line one\\r\\nline two\r\n"
            "IDD236_1003=\r\n"
            "IDD236_1004=Group\r\n"
            "IDD236_1005=Edit text\r\n"
            "IDD237_1001=another dialog\r\n");
  QWidget dlg;
  dlg.setWindowTitle("old caption");
  auto* b = new QPushButton("button", &dlg);
  SetDlgCtrlID(b, 1001);
  auto* l = new QLabel("label", &dlg);
  SetDlgCtrlID(l, 1002);
  auto* empty = new QLabel("kept", &dlg);  // empty value: unchanged
  SetDlgCtrlID(empty, 1003);
  auto* g = new QGroupBox("group", &dlg);
  SetDlgCtrlID(g, 1004);
  auto* e = new QLineEdit("edit", &dlg);
  SetDlgCtrlID(e, 1005);
  auto* missing = new QLabel("no key", &dlg);
  SetDlgCtrlID(missing, 1006);
  auto* grandChild = new QLabel("inner", g);  // only direct children are visited
  // Shares id 1001 with the button, so a search through all descendants would change "inner" to
  // "First", a tab and "column".
  SetDlgCtrlID(grandChild, 1001);

  app.SetDlgTextFromLanIni(&dlg, 236);
  EXPECT_EQ(dlg.windowTitle(), "Notch filters");
  EXPECT_EQ(b->text(), "First\tcolumn");
  EXPECT_EQ(l->text(), "Line one\r\nline two");
  EXPECT_EQ(empty->text(), "kept");
  EXPECT_EQ(g->title(), "Group");
  EXPECT_EQ(e->text(), "Edit text");
  EXPECT_EQ(missing->text(), "no key");
  EXPECT_EQ(grandChild->text(), "inner");

  // Passes if the call returns without a crash; there is no result to check.
  app.SetDlgTextFromLanIni(nullptr, 236);  // no dialog: nothing
}

TEST_F(UsabilityApp, EscapesOfValues) {
  EXPECT_EQ(UnescapeLanIniValue("a\\tb\\rc\\nd"), "a\tb\rc\nd");
  // Neither \d nor \x is an escape here, so the backslash stays with its letter and a path
  // survives.
  EXPECT_EQ(UnescapeLanIniValue("c:\\dir\\x"), "c:\\dir\\x");  // other escapes stay
  // The value ends in a single backslash with no letter after it, which must be kept.
  EXPECT_EQ(UnescapeLanIniValue("end\\"), "end\\");
}

}  // namespace

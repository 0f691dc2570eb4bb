// The users and language settings and the user management page, on the
// installed user store (a copy of the test's own): engineer (level 1) and
// admin (level 2).
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "certificate/userinterface.h"
#include "modalrun.h"
#include "page_userconfig.h"
#include "pagemanager.h"
#include "settingssheet.h"
#include "shellfixture.h"
#include "userpage.h"
#include "winui/messagerecorder.h"
#include "zelkcontrols/shellmsgs.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelklistctrl.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

// Every test gets its own CUserInterface object, so a user logged in by one test is not still
// logged in when the next begins.
class Users : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The old object goes before Store() is called, so that InitUserXmlInfo fills a new one made
    // after ShellTest::SetUp.
    CSingleton<CUserInterface>::DeleteSingleton();
    Store()->InitUserXmlInfo();
  }
  void TearDown() override {
    // The hook is a global, and the lambda a test puts there holds references to that test's
    // locals. Left set, it would let a dialog of a later test call into variables that are gone.
    shell::g_modalHook = nullptr;
    CSingleton<CUserInterface>::DeleteSingleton();
    ShellTest::TearDown();
  }
  static CUserInterface* Store() { return CSingleton<CUserInterface>::Instance(); }
  static void Login(const QString& name) {
    // The name is passed as the password too, so this works only for accounts whose password
    // equals their name. The ASSERT leaves just this helper: the calling test runs on after a
    // refused login.
    tagUserInfo u{name, name, -1};
    ASSERT_EQ(Store()->UserLogin(&u), 1);
  }
  static QStringList Names(CZelkListCtrl* list) {
    QStringList out;
    for (int r = 0; r < list->GetItemCount(); ++r) out << list->GetItemText(r, 0);
    return out;
  }
  // Drops the boxes recorded so far, so that the next Boxes() check sees only what follows.
  // Scripted mode is set after the reset, so it holds whatever the reset leaves.
  static void Clear() {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
};

TEST_F(Users, LogInRefusesEmptyFieldsAndWrongPasswordsAndAnnouncesTheNewUser) {
  // Serves only as the target whose posted messages the recorder looks up; it is never shown.
  QWidget main;
  CPropertyPageUser page;
  page.SetMainWnd(&main);
  CMessageRecorder recorder;

  page.PasswordEdit()->SetWindowText("secret");
  // The name is still empty here, which is enough for the refusal, and the typed password survives
  // it.
  page.OnLogin();
  EXPECT_EQ(Boxes(), std::vector<int>{23});
  EXPECT_EQ(page.PasswordEdit()->GetWindowText(), "secret") << "both edits stay as they were";

  Clear();
  page.NameEdit()->SetWindowText("admin");
  page.PasswordEdit()->SetWindowText("wrong");
  // Unlike the refusal for an empty field, a wrong password empties both edits, so the next
  // attempt has to type both again.
  page.OnLogin();
  EXPECT_EQ(Boxes(), std::vector<int>{26});
  EXPECT_EQ(page.NameEdit()->GetWindowText(), "");
  EXPECT_EQ(page.PasswordEdit()->GetWindowText(), "");
  EXPECT_TRUE(recorder.PostedTo(&main).empty());
  EXPECT_FALSE(page.AddButton()->isEnabled()) << "a user of level 0 adds nobody";

  Clear();
  page.NameEdit()->SetWindowText("admin");
  page.PasswordEdit()->SetWindowText("admin");
  page.OnLogin();
  EXPECT_EQ(Boxes(), std::vector<int>{25});
  // Comparing the whole list proves that the message is posted exactly once, and that the two
  // refused attempts before it posted none.
  EXPECT_EQ(recorder.PostedTo(&main), std::vector<UINT>{WM_ZELK_USER_CHANGED});
  EXPECT_TRUE(page.CurrentUserLine()->text().contains("admin"));
  EXPECT_TRUE(page.AddButton()->isEnabled());
  EXPECT_EQ(Names(page.UserList()), (QStringList{"engineer", "admin"}));
}

TEST_F(Users, APasswordChangeWithAMismatchEmptiesOnlyTheNewOnes) {
  CPropertyPageUser page;
  page.OldEdit()->SetWindowText("old");
  page.NewEdit()->SetWindowText("new1");
  page.ConfirmEdit()->SetWindowText("new2");
  // The single box shows that differing new passwords are refused without a word on the old one,
  // which is therefore kept.
  page.OnChangePassword();
  EXPECT_EQ(Boxes(), std::vector<int>{31});
  EXPECT_EQ(page.OldEdit()->GetWindowText(), "old");
  EXPECT_EQ(page.NewEdit()->GetWindowText(), "");
  EXPECT_EQ(page.ConfirmEdit()->GetWindowText(), "");
}

TEST_F(Users, AddingOffersOnlyLevelsBelowOneselfAndDeletingNamesTheRefused) {
  Login("admin");
  CPropertyPageUser page;
  QStringList offered;
  // OnAddUser hands its dialog to this hook instead of waiting for a user. The hook creates the
  // controls, plays the input and returns what the page takes as the dialog's result.
  shell::g_modalHook = [&](CDialog& d) {
    auto& add = dynamic_cast<CPropertyPageAddUser&>(d);
    int result = 0;
    // A refused OnOK does not finish the dialog, so result stays 0 until the accepted one emits
    // finished.
    QObject::connect(&add, &QDialog::finished, [&](int r) { result = r; });
    add.Create();
    for (int i = 0; i < add.Rights()->count(); ++i) offered << add.Rights()->itemText(i);
    add.NameEdit()->SetWindowText("op1");
    add.PasswordEdit()->SetWindowText("pw");
    add.ConfirmEdit()->SetWindowText("pw");
    // This first attempt gives box 40 and leaves the dialog open with its fields filled. The
    // second, with index 0 (Operator) chosen, gives box 41.
    add.OnOK();  // no rights chosen yet
    add.Rights()->setCurrentIndex(0);
    add.OnOK();
    return result;
  };
  page.OnAddUser();
  // An administrator is level 2, so levels 0 and 1 are offered and level 2 is not.
  EXPECT_EQ(offered, (QStringList{"Operator", "Engineer"}));
  EXPECT_EQ(Boxes(), (std::vector<int>{40, 41}));
  EXPECT_EQ(Names(page.UserList()), (QStringList{"engineer", "admin", "op1"}));

  // The engineer may delete the operator but not the administrator.
  Login("engineer");
  // The list was filled for the administrator and has to be filled again for the new user. At
  // level 1 it drops admin (level 2), which makes engineer row 0 and op1 row 1.
  page.FillUserList();
  ASSERT_EQ(Names(page.UserList()), (QStringList{"engineer", "op1"})) << "users above oneself are not listed";
  // Both rows are selected, the engineer's own included, so one call meets a user it may delete
  // and one it must refuse.
  page.UserList()->SetItemSelected(0, true);
  page.UserList()->SetItemSelected(1, true);
  Clear();
  page.OnDeleteUsers();
  // Box 34 comes once for the two rows. The second box carries its own text, ending in the name
  // that was refused, while op1 is still deleted.
  EXPECT_EQ(Boxes(), (std::vector<int>{34, -1}));
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown()[1].text.endsWith("engineer"));
  EXPECT_EQ(Names(page.UserList()), QStringList{"engineer"});
}

TEST_F(Users, TheLanguagePageSwitchesAndTheSheetTakesTheNewTexts) {
  ISysLanServices* lan = CSingleton<ISysLanServices>::Instance();
  // The language belongs to a singleton that this fixture does not renew, so the test notes it
  // here and puts it back at the end.
  const int before = lan->GetCurLanguage();
  CPropertySheetSet sheet;
  sheet.Create();
  EXPECT_EQ(sheet.ActivePage(), 1) << "the language page comes first";
  EXPECT_EQ(sheet.Header()->text(), LanText(3));
  // Picks a language sure to differ from the current one: 0 gives 1, anything else gives 0. The
  // combo's index is the language number.
  const int other = before == 0 ? 1 : 0;
  sheet.LangPage()->Combo()->setCurrentIndex(other);
  EXPECT_TRUE(sheet.LangPage()->OnApply());
  EXPECT_EQ(Boxes(), std::vector<int>{5});
  EXPECT_EQ(lan->GetCurLanguage(), other);
  // LanText is evaluated after the switch, so these checks expect the texts of the new language. A
  // sheet that kept its old title or header would fail.
  EXPECT_EQ(sheet.windowTitle(), LanText(0));
  EXPECT_EQ(sheet.Navigation()->item(0)->text(), LanText(1));
  EXPECT_EQ(sheet.Header()->text(), LanText(3));
  // Switches back, both to leave the language as it was found and to check that the title follows
  // a second time.
  sheet.LangPage()->Combo()->setCurrentIndex(before);
  EXPECT_TRUE(sheet.LangPage()->OnApply());
  EXPECT_EQ(sheet.windowTitle(), LanText(0));
}

// Apply with the language already shown switches nothing and says so: it
// never reports a switch that did not happen.
TEST_F(Users, ApplyingTheLanguageShownSaysNothingWasSwitched) {
  ISysLanServices* lan = CSingleton<ISysLanServices>::Instance();
  const int before = lan->GetCurLanguage();
  CPropertySheetSet sheet;
  sheet.Create();
  sheet.LangPage()->Combo()->setCurrentIndex(before);
  Clear();
  EXPECT_FALSE(sheet.LangPage()->OnApply());
  EXPECT_EQ(Boxes(), std::vector<int>{44}) << "a switch was reported";
  EXPECT_EQ(lan->GetCurLanguage(), before);
}

// ---- the user management page ----------------------------------------------------------

class UserPage : public Users {
 protected:
  // The controls must exist before data is filled in and places are set. Nobody is logged in yet,
  // so the page is filled for level 0.
  void SetUp() override {
    Users::SetUp();
    page.CreatePageCtrls();
    page.InitPageData();
    page.resize(600, 360);
    page.ResizePageCtrls();
  }
  CUserConfigWnd page;
};

TEST_F(UserPage, ControlsTextsAndPlaces) {
  EXPECT_EQ(page.ButtonAt(0)->text(), LanText(19));
  EXPECT_EQ(page.StaticAt(5)->text(), LanText(277));
  EXPECT_EQ(page.StaticAt(4)->text(), LanText(27) + "user");
  // These exact places hold for the 600 by 360 size given in SetUp.
  EXPECT_EQ(page.EditAt(CUserConfigWnd::kNewConfirm)->geometry(), QRect(425, 246, 120, 30));
  EXPECT_EQ(page.ButtonAt(2)->geometry(), QRect(370, 300, 100, 30));
  EXPECT_EQ(page.Rights()->count(), 0) << "a user of level 0 may give no rights";
  // After the controls are destroyed the accessor must give null, not a pointer to a deleted
  // button.
  page.DestroyPageCtrls();
  EXPECT_EQ(page.ButtonAt(0), nullptr);
}

TEST_F(UserPage, RefusalsAreShownAndLeaveTheStoreAsItWas) {
  page.OnAddUser();
  EXPECT_EQ(Boxes(), std::vector<int>{279}) << "its own text, not the sheet's";
  Clear();
  page.EditAt(CUserConfigWnd::kName)->SetWindowText("x");
  page.EditAt(CUserConfigWnd::kPassword)->SetWindowText("p");
  page.EditAt(CUserConfigWnd::kConfirm)->SetWindowText("p");
  // Name and passwords are in order now, but the rights list is empty at level 0, so the refusal
  // is the one for no rights chosen.
  page.OnAddUser();
  EXPECT_EQ(Boxes(), std::vector<int>{40});
  Clear();
  page.OnDeleteUsers();
  EXPECT_TRUE(Boxes().empty()) << "no row selected: no question";
  // The same wrong text goes in all three, so the new passwords agree and the refusal can only
  // concern the old one.
  for (int i : {CUserConfigWnd::kOld, CUserConfigWnd::kNew, CUserConfigWnd::kNewConfirm})
    page.EditAt(i)->SetWindowText("wrong");
  page.OnChangePassword();
  EXPECT_EQ(Boxes(), std::vector<int>{33});
  for (int i : {CUserConfigWnd::kOld, CUserConfigWnd::kNew, CUserConfigWnd::kNewConfirm})
    EXPECT_EQ(page.EditAt(i)->GetWindowText(), "wrong") << "kept to be corrected";
}

TEST_F(UserPage, AnAdministratorAddsAnEngineerThroughTheButton) {
  Login("admin");
  // SetUp filled the page before the login, with no rights to give. Filling it again offers levels
  // 0 and 1, so index 1 below is the engineer.
  page.InitPageData();
  EXPECT_EQ(page.Rights()->count(), 2);
  page.EditAt(CUserConfigWnd::kName)->SetWindowText("eng2");
  page.EditAt(CUserConfigWnd::kPassword)->SetWindowText("pw");
  page.EditAt(CUserConfigWnd::kConfirm)->SetWindowText("pw");
  page.Rights()->setCurrentIndex(1);
  page.show();
  QTest::mouseClick(page.ButtonAt(0), Qt::LeftButton);
  // Waits for the box, so the test does not depend on the button's handler having run by the time
  // the click returns.
  ASSERT_TRUE(shelltest::WaitFor([&] { return !Boxes().empty(); }));
  EXPECT_EQ(Boxes(), std::vector<int>{41});
  EXPECT_EQ(Names(page.UserList()), (QStringList{"engineer", "admin", "eng2"}));
  EXPECT_EQ(page.UserList()->GetItemText(2, 1), "工程师") << "the page names rights by the table's first column";
}

TEST_F(Users, PageKind14IsTheUserManagementPage) {
  Login("admin");
  // GetPageClass returns a creator, which is called at once; the view pointer owns the page it
  // makes.
  std::unique_ptr<CZelkFormView> view(CPageManager::Instance()->GetPageClass(14)());
  auto* page = dynamic_cast<CPage_4*>(view.get());
  ASSERT_NE(page, nullptr);
  page->CreatePageCtrls();
  page->InitPageData();
  page->ResizePageCtrls();
  ASSERT_NE(page->Window(), nullptr);
  EXPECT_EQ(Names(page->Window()->UserList()), (QStringList{"engineer", "admin"}));
  page->DestroyPageCtrls();
  // The inner window exists only between CreatePageCtrls and DestroyPageCtrls.
  EXPECT_EQ(page->Window(), nullptr);
}

}  // namespace

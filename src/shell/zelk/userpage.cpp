/*
 * Builds the user management page from controls made in code and turns the notifications of its
 * three buttons into calls to the user store. CreatePageCtrls has to run before InitPageData and
 * the button handlers, which use the edits, combo and list without a check. Typed input passes the
 * checks in users, then goes to the store, whose answer is shown in a box. The same index links
 * each control vector to its tables of texts and places, so the order of creation matters.
 */
#include "userpage.h"

#include <QLineEdit>
#include <QResizeEvent>

#include "certificate/userinterface.h"
#include "textbank/lanservices.h"
#include "userops.h"
#include "win/singleton.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelklistctrl.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

constexpr int kEditFirstId = 0x2700;
constexpr int kStaticFirstId = 0x3000;
constexpr int kComboId = 0x2400;
constexpr int kListId = 0x2A00;
constexpr int kNameColumnWidth = 80;
constexpr int kRightsColumnWidth = 100;
// Follows the order of kAddId, kDeleteId and kPasswordId, so the button with kPasswordId, at index
// 2, gets text 17.
constexpr int kButtonTexts[] = {19, 20, 17};
// Statics 0 to 7 (static 4 is the current user's line).
constexpr int kStaticTexts[] = {10, 11, 36, 28, -1, 277, 278, 16};
// Fixed places (x, y, width, height).
constexpr QRect kButtonAt[] = {{10, 300, 100, 30}, {130, 300, 100, 30}, {370, 300, 100, 30}};
constexpr QRect kStaticAt[] = {{10, 150, 120, 30},  {10, 182, 120, 30},  {10, 214, 120, 30},  {10, 246, 120, 30},
                               {300, 150, 200, 30}, {300, 182, 120, 30}, {300, 214, 120, 30}, {300, 246, 120, 30}};
// Indexed by the Edit enum: kName to kConfirm stand in the left column at x 135, kOld to
// kNewConfirm in the right one at x 425.
constexpr QRect kEditAt[] = {{135, 150, 120, 30}, {135, 182, 120, 30}, {135, 214, 120, 30},
                             {425, 182, 120, 30}, {425, 214, 120, 30}, {425, 246, 120, 30}};
constexpr QRect kComboAt{135, 246, 120, 30};
constexpr QRect kListAt{10, 50, 200, 90};

CUserInterface* Store() { return CSingleton<CUserInterface>::Instance(); }

}  // namespace

CUserConfigWnd::CUserConfigWnd(QWidget* parent) : QWidget(parent) {}

void CUserConfigWnd::CreatePageCtrls() {
  // The ids count up from kAddId (0x2100, 0x2101, 0x2102), so the three id constants must stay
  // consecutive for OnMessage to pick the right handler.
  for (int i = 0; i < 3; ++i) buttons_.push_back(new CZelkButton(this, kAddId + i));
  for (int i = 0; i < kEditCount; ++i) {
    auto* e = new CZelkEdit(this, kEditFirstId + i);
    // Only the name is readable while typed; the five other edits hold passwords.
    if (i != kName) e->lineEdit()->setEchoMode(QLineEdit::Password);
    edits_.push_back(e);
  }
  for (int i = 0; i < kStaticCount; ++i) {
    auto* s = new CZelkStatic(this, kStaticFirstId + i);
    s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    s->setGeometry(10, 10, 150, 50);
    statics_.push_back(s);
  }
  combo_ = new CZelkComboBox(this, kComboId);
  list_ = new CZelkListCtrl(this, kListId);
  list_->SetExtendedStyle(list_->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  list_->AddColumn(0, LanText(21), LVCFMT_LEFT, kNameColumnWidth);
  list_->AddColumn(1, LanText(22), LVCFMT_LEFT, kRightsColumnWidth);
}

void CUserConfigWnd::InitPageData() {
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setText(LanText(kButtonTexts[i]));
  for (std::size_t i = 0; i < statics_.size(); ++i) {
    // The -1 entry, static 4, is skipped here and gets its text at the end, from the current
    // user's name.
    if (kStaticTexts[i] >= 0) statics_[i]->SetWindowText(LanText(kStaticTexts[i]));
  }
  Store()->InitUserXmlInfo();
  rights_ = users::RightsNames(0);
  // Only the levels below the current user's own can be given: the store
  // refuses every other.
  combo_->clear();
  // OnAddUser passes the chosen index on as the level, so the entries must stand in level order,
  // starting with level 0.
  combo_->addItems(users::OfferedRights(0));
  // Nothing is preselected, so RightsChosen makes the engineer pick a level instead of taking the
  // first one unnoticed.
  combo_->setCurrentIndex(-1);
  FillUserList();
  if (const tagUserInfo* cur = Store()->GetCurUserInfo()) statics_[4]->SetWindowText(LanText(27) + cur->name);
}

void CUserConfigWnd::FillUserList() { users::FillUserList(list_, rights_); }

// Can run before CreatePageCtrls and after DestroyPageCtrls: the loops follow the vectors' sizes,
// and the combo and list are tested for null. resizeEvent depends on this, as it may come at
// either time.
void CUserConfigWnd::ResizePageCtrls() {
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setGeometry(kButtonAt[i]);
  for (std::size_t i = 0; i < statics_.size(); ++i) statics_[i]->setGeometry(kStaticAt[i]);
  for (std::size_t i = 0; i < edits_.size(); ++i) edits_[i]->setGeometry(kEditAt[i]);
  if (combo_) combo_->setGeometry(kComboAt);
  if (list_) list_->setGeometry(kListAt);
}

// Emptying the vectors and nulling the pointers matters as much as the deletes, since a later
// resize would otherwise reach deleted controls.
void CUserConfigWnd::DestroyPageCtrls() {
  qDeleteAll(buttons_);
  qDeleteAll(edits_);
  qDeleteAll(statics_);
  buttons_.clear();
  edits_.clear();
  statics_.clear();
  delete combo_;
  delete list_;
  combo_ = nullptr;
  list_ = nullptr;
}

void CUserConfigWnd::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  ResizePageCtrls();
}

LRESULT CUserConfigWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Other messages get the default handling; a notification with an unknown id is dropped and
  // answered with 0.
  if (msg != WM_ZELK_NOTIFY) return DefWindowProc(this, msg, wParam, lParam);
  switch (static_cast<int>(wParam)) {
    case kAddId: OnAddUser(); break;
    case kDeleteId: OnDeleteUsers(); break;
    case kPasswordId: OnChangePassword(); break;
    default: break;
  }
  return 0;
}

void CUserConfigWnd::OnAddUser() {
  const QString name = edits_[kName]->GetWindowText();
  const QString password = edits_[kPassword]->GetWindowText();
  // The order decides which single box appears: a missing name, a missing password, differing
  // passwords, then no level chosen.
  if (!users::Given(this, {{name, 279}, {password, 29}}) ||
      !users::Confirmed(this, edits_[kPassword], edits_[kConfirm]) ||
      !users::RightsChosen(this, combo_->currentIndex()))
    return;
  tagUserInfo user{name, password, combo_->currentIndex()};
  if (users::Tell(this, Store()->AddUser(&user), 41, 42)) FillUserList();
}

// The helper takes the rows of deleted users out of the list itself, so no refill follows.
void CUserConfigWnd::OnDeleteUsers() { users::DeleteSelectedUsers(this, list_); }

void CUserConfigWnd::OnChangePassword() {
  const QString oldText = edits_[kOld]->GetWindowText();
  const QString newText = edits_[kNew]->GetWindowText();
  if (!users::Given(this, {{oldText, 29}, {newText, 30}}) || !users::Confirmed(this, edits_[kNew], edits_[kNewConfirm]))
    return;
  // A refused change keeps the typed texts, to be corrected.
  if (users::Tell(this, Store()->ModifyCurUserPass(oldText, newText), 32, 33)) {
    for (int i : {kOld, kNew, kNewConfirm}) edits_[i]->SetWindowText(QString());
  }
}

/*
 * Builds the settings dialog: a navigation list beside a stack of two pages, one for users and one
 * for the language, plus the modal dialog that adds a user. User data and the current language are
 * kept outside the widgets in two process-wide singletons, so the pages read them again whenever
 * they refresh. Every visible text comes from LanText by number and is set in ApplyTexts or
 * OnInitDialog. A language switch travels from the language page through its onSwitched callback
 * to the sheet as a message, and the sheet then sets its own texts and those of both pages again.
 */
#include "settingssheet.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "certificate/userinterface.h"
#include "modalrun.h"
#include "textbank/lanservices.h"
#include "userops.h"
#include "win/singleton.h"
#include "winui/msgbox.h"
#include "zelkcontrols/shellmsgs.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelklistctrl.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

constexpr int kFontHeight = 14;
const char* const kFace = "Microsoft Sans Serif";
constexpr int kUserColumnWidth = 120;
constexpr int kRightsColumnWidth = 100;

CUserInterface* Store() { return CSingleton<CUserInterface>::Instance(); }
ISysLanServices* Lan() { return CSingleton<ISysLanServices>::Instance(); }

// The echo mode changes only what is displayed; the handlers still read the typed characters from
// the field.
CZelkEdit* MakePasswordEdit(QWidget* parent, int id) {
  auto* e = new CZelkEdit(parent, id);
  e->lineEdit()->setEchoMode(QLineEdit::Password);
  return e;
}

// Used after an attempt so that typed passwords do not stay in the fields.
void Empty(std::initializer_list<CZelkEdit*> edits) {
  for (CZelkEdit* e : edits) e->SetWindowText(QString());
}

void Fonts(std::initializer_list<CZelkStatic*> statics, std::initializer_list<CZelkEdit*> edits) {
  for (CZelkStatic* s : statics) s->SetTextFont(kFontHeight, kFace);
  for (CZelkEdit* e : edits) e->SetTextFont(kFontHeight, kFace);
}

}  // namespace

// ---- user page ----------------------------------------------------------------------------

CPropertyPageUser::CPropertyPageUser(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  loginGroup_ = new QGroupBox(this);
  auto* lg = new QGridLayout(loginGroup_);
  nameLabel_ = new CZelkStatic(loginGroup_, 1016);
  passwordLabel_ = new CZelkStatic(loginGroup_, 1017);
  name_ = new CZelkEdit(loginGroup_, 1000);
  password_ = MakePasswordEdit(loginGroup_, 1015);
  login_ = new QPushButton(loginGroup_);
  lg->addWidget(nameLabel_, 0, 0);
  lg->addWidget(name_, 0, 1);
  lg->addWidget(passwordLabel_, 1, 0);
  lg->addWidget(password_, 1, 1);
  lg->addWidget(login_, 1, 2);
  layout->addWidget(loginGroup_);

  passwordGroup_ = new QGroupBox(this);
  auto* pg = new QGridLayout(passwordGroup_);
  current_ = new CZelkStatic(passwordGroup_, 1031);
  oldLabel_ = new CZelkStatic(passwordGroup_, 1025);
  newLabel_ = new CZelkStatic(passwordGroup_, 1026);
  confirmLabel_ = new CZelkStatic(passwordGroup_, 1027);
  old_ = MakePasswordEdit(passwordGroup_, 1018);
  new_ = MakePasswordEdit(passwordGroup_, 1019);
  confirm_ = MakePasswordEdit(passwordGroup_, 1020);
  change_ = new QPushButton(passwordGroup_);
  pg->addWidget(current_, 0, 0, 1, 3);
  pg->addWidget(oldLabel_, 1, 0);
  pg->addWidget(old_, 1, 1);
  pg->addWidget(newLabel_, 2, 0);
  pg->addWidget(new_, 2, 1);
  pg->addWidget(confirmLabel_, 3, 0);
  pg->addWidget(confirm_, 3, 1);
  pg->addWidget(change_, 3, 2);
  layout->addWidget(passwordGroup_);

  usersGroup_ = new QGroupBox(this);
  auto* ug = new QHBoxLayout(usersGroup_);
  list_ = new CZelkListCtrl(usersGroup_, 1023);
  list_->SetExtendedStyle(list_->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  list_->header()->setSectionsMovable(true);
  auto* buttons = new QVBoxLayout;
  add_ = new QPushButton(usersGroup_);
  delete_ = new QPushButton(usersGroup_);
  buttons->addWidget(add_);
  buttons->addWidget(delete_);
  buttons->addStretch();
  ug->addWidget(list_, 1);
  ug->addLayout(buttons);
  layout->addWidget(usersGroup_, 1);

  QObject::connect(login_, &QPushButton::clicked, this, [this] { OnLogin(); });
  QObject::connect(change_, &QPushButton::clicked, this, [this] { OnChangePassword(); });
  QObject::connect(add_, &QPushButton::clicked, this, [this] { OnAddUser(); });
  QObject::connect(delete_, &QPushButton::clicked, this, [this] { OnDeleteUsers(); });
  // Has to come after all three groups are built: ApplyTexts also fills the list and touches
  // current_ and add_.
  ApplyTexts();
  Fonts({nameLabel_, passwordLabel_, current_, oldLabel_, newLabel_, confirmLabel_},
        {name_, password_, old_, new_, confirm_});
}

// Runs once from the constructor and again after each language switch, so it must be repeatable.
// Fields the user types into are not touched.
void CPropertyPageUser::ApplyTexts() {
  loginGroup_->setTitle(LanText(9));
  nameLabel_->SetWindowText(LanText(10));
  passwordLabel_->SetWindowText(LanText(11));
  login_->setText(LanText(12));
  passwordGroup_->setTitle(LanText(13));
  oldLabel_->SetWindowText(LanText(14));
  newLabel_->SetWindowText(LanText(15));
  confirmLabel_->SetWindowText(LanText(16));
  change_->setText(LanText(17));
  usersGroup_->setTitle(LanText(18));
  add_->setText(LanText(19));
  delete_->setText(LanText(20));
  // ClearAll drops the columns as well as the rows, so the headings can be added again in the
  // current language without doubling. The rows are lost with them, which is why FillUserList has
  // to follow.
  list_->ClearAll();
  list_->AddColumn(0, LanText(21), LVCFMT_LEFT, kUserColumnWidth);
  list_->AddColumn(1, LanText(22), LVCFMT_LEFT, kRightsColumnWidth);
  FillUserList();
}

// Refreshes what depends on the accounts: the rows, the line naming the current user and the add
// button. The rights names are fetched anew each time because they depend on the language. With no
// current user, the line and the button keep their previous state.
void CPropertyPageUser::FillUserList() {
  rights_ = users::RightsNames(Lan()->GetCurLanguage());
  users::FillUserList(list_, rights_);
  if (const tagUserInfo* cur = Store()->GetCurUserInfo()) {
    // The level is an index into rights_. A level outside the list, such as -1, gives an empty
    // rights text instead of an access out of range.
    const QString rights = cur->level >= 0 && cur->level < rights_.size() ? rights_[cur->level] : QString();
    current_->SetWindowText(LanText(27) + cur->name + "  " + LanText(28) + rights);
    // Level 0 may not add users: the button is enabled from level 1 upwards.
    add_->setEnabled(cur->level > 0);
  }
}

void CPropertyPageUser::OnLogin() {
  const QString name = name_->GetWindowText();
  const QString password = password_->GetWindowText();
  // Each pair is a value and the number of the text that goes with it. Stopping here leaves the
  // fields as typed, whereas an attempt that reaches the store empties them whether it succeeds or
  // not.
  if (!users::Given(this, {{name, 23}, {password, 24}})) return;
  // The level is not known before the login, so -1 stands in for it.
  tagUserInfo user{name, password, -1};
  if (Store()->UserLogin(&user)) {
    MessageBoxLan(this, 25, MB_OK | MB_ICONINFORMATION);
    FillUserList();
    // Posted, not sent: the handler in main_ runs later from the message loop, after this method
    // has emptied the fields.
    PostMessage(main_, WM_ZELK_USER_CHANGED, 0, 0);
  } else {
    MessageBoxLan(this, 26, MB_OK | MB_ICONERROR);
  }
  Empty({name_, password_});
}

void CPropertyPageUser::OnChangePassword() {
  const QString oldText = old_->GetWindowText();
  const QString newText = new_->GetWindowText();
  // The checks run from left to right and stop at the first that fails, so the store is not asked
  // to change anything until both texts are given and the new one is confirmed.
  if (!users::Given(this, {{oldText, 29}, {newText, 30}}) || !users::Confirmed(this, new_, confirm_)) return;
  users::Tell(this, Store()->ModifyCurUserPass(oldText, newText), 32, 33);
  Empty({old_, new_, confirm_});
}

void CPropertyPageUser::OnAddUser() {
  CPropertyPageAddUser dialog(this);
  // Any other way of closing the dialog leaves the list as it is.
  if (shell::RunModal(dialog) == IDOK) FillUserList();
}

void CPropertyPageUser::OnDeleteUsers() { users::DeleteSelectedUsers(this, list_); }

// ---- language page ---------------------------------------------------------------------------

CPropertyPageLang::CPropertyPageLang(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  label_ = new CZelkStatic(this, 1037);
  combo_ = new CZelkComboBox(this, 1010);
  apply_ = new QPushButton(this);
  layout->addWidget(label_);
  layout->addWidget(combo_, 1);
  layout->addWidget(apply_);
  layout->setAlignment(Qt::AlignTop);
  QObject::connect(apply_, &QPushButton::clicked, this, [this] { OnApply(); });
  label_->SetTextFont(kFontHeight, kFace);
  combo_->SetTextFont(kFace);
  ApplyTexts();
}

// Row numbers in the combo box double as language indexes: rows are added in the order of the
// language list, and OnApply passes the chosen row straight to SetCurLanguage. Sorting or
// filtering the entries would break that link. Without a language list the box stays empty.
void CPropertyPageLang::ApplyTexts() {
  label_->SetWindowText(LanText(7));
  apply_->setText(LanText(8));
  combo_->clear();
  if (const std::vector<tagLanInfo>* languages = Lan()->GetLanguageList()) {
    for (const tagLanInfo& l : *languages) combo_->addItem(l.name);
  }
  combo_->setCurrentIndex(Lan()->GetCurLanguage());
}

bool CPropertyPageLang::OnApply() {
  const int index = combo_->currentIndex();
  // Nothing is selected, for example because the box has no entries.
  if (index < 0) return false;
  // The language shown already: nothing is switched, and nothing is said to be.
  if (index == Lan()->GetCurLanguage()) {
    MessageBoxLan(this, 44, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // A result of 0 means the switch failed; the message number and icon follow from that.
  const bool switched = Lan()->SetCurLanguage(index) != 0;
  MessageBoxLan(this, switched ? 5 : 6, MB_OK | (switched ? MB_ICONINFORMATION : MB_ICONERROR));
  // Comes after the message box. The callback leads back to this page's ApplyTexts, which empties
  // and refills combo_, so the row has to be read before this point, as it is at the top.
  if (switched && onSwitched) onSwitched();
  return switched;
}

// ---- add-user dialog ----------------------------------------------------------------------

CPropertyPageAddUser::CPropertyPageAddUser(QWidget* parent) : CDialog(parent) {
  auto* grid = new QGridLayout(this);
  nameLabel_ = new CZelkStatic(this, 1016);
  passwordLabel_ = new CZelkStatic(this, 1035);
  confirmLabel_ = new CZelkStatic(this, 1036);
  rightsLabel_ = new CZelkStatic(this, 1037);
  name_ = new CZelkEdit(this, 1000);
  password_ = MakePasswordEdit(this, 1033);
  confirm_ = MakePasswordEdit(this, 1034);
  rights_ = new CZelkComboBox(this, 1010);
  ok_ = new QPushButton(this);
  cancel_ = new QPushButton(this);
  grid->addWidget(nameLabel_, 0, 0);
  grid->addWidget(name_, 0, 1);
  grid->addWidget(passwordLabel_, 1, 0);
  grid->addWidget(password_, 1, 1);
  grid->addWidget(confirmLabel_, 2, 0);
  grid->addWidget(confirm_, 2, 1);
  grid->addWidget(rightsLabel_, 3, 0);
  grid->addWidget(rights_, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  grid->addLayout(buttons, 4, 0, 1, 2);
  QObject::connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
  QObject::connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
}

BOOL CPropertyPageAddUser::OnInitDialog() {
  CDialog::OnInitDialog();
  nameLabel_->SetWindowText(LanText(10));
  passwordLabel_->SetWindowText(LanText(11));
  confirmLabel_->SetWindowText(LanText(36));
  rightsLabel_->SetWindowText(LanText(37));
  ok_->setText(LanText(38));
  cancel_->setText(LanText(39));
  Fonts({nameLabel_, passwordLabel_, rightsLabel_, confirmLabel_}, {name_, password_, confirm_});
  rights_->SetTextFont(kFace);
  rights_->clear();
  rights_->addItems(users::OfferedRights(Lan()->GetCurLanguage()));
  // Filling an empty combo box selects its first entry. Resetting to -1 makes the user pick the
  // rights deliberately, and OnOK hands that -1 to the rights check if nobody did.
  rights_->setCurrentIndex(-1);
  setWindowTitle(LanText(35));
  return TRUE;
}

// Closes the dialog only when the user was added. After a failed check or a refused add it stays
// open with the entries intact, so they can be corrected.
void CPropertyPageAddUser::OnOK() {
  const QString name = name_->GetWindowText();
  const QString password = password_->GetWindowText();
  if (!users::Given(this, {{name, 23}, {password, 24}}) || !users::Confirmed(this, password_, confirm_) ||
      !users::RightsChosen(this, rights_->currentIndex()))
    return;
  // The chosen row is stored as the level, so the offered rights must be in level order. Row 0
  // gives level 0, with which FillUserList disables the add button; row 1 gives level 1, with
  // which it is enabled.
  tagUserInfo user{name, password, rights_->currentIndex()};
  if (users::Tell(this, Store()->AddUser(&user), 41, 42)) EndDialog(IDOK);
}

// ---- the sheet -------------------------------------------------------------------------------

CPropertySheetSet::CPropertySheetSet(QWidget* parent) : CDialog(parent) {
  auto* outer = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  nav_ = new QListWidget(this);
  nav_->setFixedWidth(kNavigationWidth);
  auto* right = new QVBoxLayout;
  header_ = new QLabel(this);
  header_->setFixedHeight(kHeaderHeight);
  header_->setContentsMargins(10, 0, 10, 0);
  header_->setStyleSheet("QLabel { background: palette(button); border: 1px solid palette(dark); }");
  stack_ = new QStackedWidget(this);
  user_ = new CPropertyPageUser(stack_);
  lang_ = new CPropertyPageLang(stack_);
  // The order fixes the page indexes, 0 for users and 1 for language. The navigation entries in
  // ApplyTexts and the header choice in SetActivePage rely on it.
  stack_->addWidget(user_);
  stack_->addWidget(lang_);
  right->addWidget(header_);
  right->addWidget(stack_, 1);
  body->addWidget(nav_);
  body->addLayout(right, 1);
  outer->addLayout(body, 1);
  cancel_ = new QPushButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  outer->addLayout(buttons);
  QObject::connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
  QObject::connect(nav_, &QListWidget::currentRowChanged, this, [this](int row) { SetActivePage(row); });
  // Sent, not posted, so the new texts are in place before the language page's OnApply returns.
  lang_->onSwitched = [this] { SendMessage(this, WM_ZELK_SHEET_RETEXT, 0, 0); };
  resize(560, 460);
}

BOOL CPropertySheetSet::OnInitDialog() {
  CDialog::OnInitDialog();
  ApplyTexts();
  // The sheet opens on the language page. ApplyTexts has to run first, since the navigation list
  // has no row to select until then.
  SetActivePage(1);
  return TRUE;
}

// Rebuilding the navigation list loses its selection, but the stack still holds the active page,
// so the last line selects the matching row again and renews the header in the current language.
void CPropertySheetSet::ApplyTexts() {
  cancel_->setText(LanText(39));
  nav_->clear();
  nav_->addItem(LanText(1));
  nav_->addItem(LanText(2));
  setWindowTitle(LanText(0));
  SetActivePage(ActivePage());
}

void CPropertySheetSet::SetActivePage(int index) {
  // The navigation list reports row -1 when it has no current row, as while it is being cleared;
  // that must not change the page.
  if (index < 0 || index > 1) return;
  stack_->setCurrentIndex(index);
  // Selecting a row emits currentRowChanged, which calls this method again with the same index. By
  // then the row matches, so the nested call goes no deeper.
  if (nav_->currentRow() != index) nav_->setCurrentRow(index);
  header_->setText(LanText(index == 1 ? 3 : 4));
}

int CPropertySheetSet::ActivePage() const { return stack_->currentIndex(); }

LRESULT CPropertySheetSet::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The language page's combo box is refilled here while its OnApply is still running further up
  // the call stack.
  if (msg == WM_ZELK_SHEET_RETEXT) {
    ApplyTexts();
    user_->ApplyTexts();
    lang_->ApplyTexts();
    return 0;
  }
  return CDialog::OnMessage(msg, wParam, lParam);
}

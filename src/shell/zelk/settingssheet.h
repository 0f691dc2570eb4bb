// CPropertySheetSet: the modal users and language settings. The user page
// logs in as another workbench user, changes the current user's password,
// adds and deletes users; the language page switches the language of the
// user interface. A successful login is announced to the main window
// (WM_ZELK_USER_CHANGED), which closes the pages and rebuilds for the new
// rights. After a language switch the sheet writes all its texts again.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include "win/msgids.h"
#include "winui/dialog.h"
#include "winui/messages.h"

class CZelkComboBox;
class CZelkEdit;
class CZelkListCtrl;
class CZelkStatic;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

// WM_ZELK_SHEET_RETEXT is the sheet's message that writes all its texts again.

class CPropertyPageUser : public QWidget {
 public:
  explicit CPropertyPageUser(QWidget* parent = nullptr);
  void SetMainWnd(QWidget* main) { main_ = main; }
  void ApplyTexts();
  void FillUserList();
  void OnLogin();
  void OnChangePassword();
  void OnAddUser();
  void OnDeleteUsers();

  CZelkEdit* NameEdit() const { return name_; }
  CZelkEdit* PasswordEdit() const { return password_; }
  CZelkEdit* OldEdit() const { return old_; }
  CZelkEdit* NewEdit() const { return new_; }
  CZelkEdit* ConfirmEdit() const { return confirm_; }
  CZelkListCtrl* UserList() const { return list_; }
  QPushButton* AddButton() const { return add_; }
  CZelkStatic* CurrentUserLine() const { return current_; }

 private:
  QStringList rights_;
  HWND main_;
  QGroupBox *loginGroup_, *passwordGroup_, *usersGroup_;
  CZelkStatic *nameLabel_, *passwordLabel_, *current_, *oldLabel_, *newLabel_, *confirmLabel_;
  CZelkEdit *name_, *password_, *old_, *new_, *confirm_;
  QPushButton *login_, *change_, *add_, *delete_;
  CZelkListCtrl* list_;
};

class CPropertyPageLang : public QWidget {
 public:
  explicit CPropertyPageLang(QWidget* parent = nullptr);
  void ApplyTexts();
  // Switches to the chosen language; true when switched.
  bool OnApply();
  CZelkComboBox* Combo() const { return combo_; }
  // Told after a successful switch (the sheet writes its texts again).
  std::function<void()> onSwitched;

 private:
  CZelkStatic* label_;
  CZelkComboBox* combo_;
  QPushButton* apply_;
};

class CPropertyPageAddUser : public CDialog {
 public:
  explicit CPropertyPageAddUser(QWidget* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  CZelkEdit* NameEdit() const { return name_; }
  CZelkEdit* PasswordEdit() const { return password_; }
  CZelkEdit* ConfirmEdit() const { return confirm_; }
  CZelkComboBox* Rights() const { return rights_; }

 private:
  CZelkStatic *nameLabel_, *passwordLabel_, *rightsLabel_, *confirmLabel_;
  CZelkEdit *name_, *password_, *confirm_;
  CZelkComboBox* rights_;
  QPushButton *ok_, *cancel_;
};

class CPropertySheetSet : public CDialog {
 public:
  static constexpr int kNavigationWidth = 100;
  static constexpr int kHeaderHeight = 30;

  explicit CPropertySheetSet(QWidget* parent = nullptr);
  void SetMainWnd(QWidget* main) { user_->SetMainWnd(main); }
  BOOL OnInitDialog() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void ApplyTexts();
  void SetActivePage(int index);
  int ActivePage() const;

  CPropertyPageUser* UserPage() const { return user_; }
  CPropertyPageLang* LangPage() const { return lang_; }
  QLabel* Header() const { return header_; }
  QListWidget* Navigation() const { return nav_; }

 private:
  CPropertyPageUser* user_;
  CPropertyPageLang* lang_;
  QListWidget* nav_;
  QStackedWidget* stack_;
  QLabel* header_;
  QPushButton* cancel_;
};

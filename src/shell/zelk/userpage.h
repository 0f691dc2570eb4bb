// The user management page's window: the workbench users with their rights,
// adding a user (of a level below the current user's own: only those levels
// are offered), deleting users and changing the current user's password.
// Its controls are made in code and laid out at fixed places; the page host
// of kind 14 creates it, lays it out and deletes it.
#pragma once

#include <QStringList>
#include <QWidget>
#include <vector>

#include "winui/messages.h"

class CZelkButton;
class CZelkComboBox;
class CZelkEdit;
class CZelkListCtrl;
class CZelkStatic;

class CUserConfigWnd : public QWidget, public CMsgReceiver {
 public:
  static constexpr int kAddId = 0x2100;
  static constexpr int kDeleteId = 0x2101;
  static constexpr int kPasswordId = 0x2102;
  enum Edit { kName, kPassword, kConfirm, kOld, kNew, kNewConfirm, kEditCount };
  static constexpr int kStaticCount = 8;

  explicit CUserConfigWnd(QWidget* parent = nullptr);

  void CreatePageCtrls();
  void InitPageData();
  void ResizePageCtrls();
  void DestroyPageCtrls();
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void OnAddUser();
  void OnDeleteUsers();
  void OnChangePassword();
  void FillUserList();

  CZelkEdit* EditAt(int i) const { return edits_.size() > static_cast<std::size_t>(i) ? edits_[i] : nullptr; }
  CZelkStatic* StaticAt(int i) const { return statics_.size() > static_cast<std::size_t>(i) ? statics_[i] : nullptr; }
  CZelkButton* ButtonAt(int i) const { return buttons_.size() > static_cast<std::size_t>(i) ? buttons_[i] : nullptr; }
  CZelkComboBox* Rights() const { return combo_; }
  CZelkListCtrl* UserList() const { return list_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QStringList rights_;  // every level's name (the list's rights column)
  std::vector<CZelkButton*> buttons_;
  std::vector<CZelkEdit*> edits_;
  std::vector<CZelkStatic*> statics_;
  CZelkComboBox* combo_ = nullptr;
  CZelkListCtrl* list_ = nullptr;
};

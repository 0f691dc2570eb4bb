/*
 * Checks and list work shared by the forms that edit users. The checks put up one message box and
 * answer false, so a form can chain them with || and stop at the first box. The list functions
 * pass data between the CUserInterface singleton and a two-column list, and keep nothing of their
 * own between calls: the name in a row's first column is what leads back to the user.
 */
#include "userops.h"

#include <algorithm>
#include <vector>

#include "certificate/userinterface.h"
#include "textbank/lanservices.h"
#include "win/singleton.h"
#include "winui/msgbox.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelklistctrl.h"

namespace users {

namespace {
CUserInterface* Store() { return CSingleton<CUserInterface>::Instance(); }
}  // namespace

namespace {
constexpr int kTextMismatch = 31;
constexpr int kTextNoRights = 40;
}  // namespace

bool Given(QWidget* owner, std::initializer_list<tagRequired> fields) {
  for (const tagRequired& f : fields) {
    if (!f.text.isEmpty()) continue;
    MessageBoxLan(owner, f.message, MB_OK | MB_ICONWARNING);
    return false;
  }
  return true;
}

bool Confirmed(QWidget* owner, CZelkEdit* password, CZelkEdit* confirm) {
  if (password->GetWindowText() == confirm->GetWindowText()) return true;
  MessageBoxLan(owner, kTextMismatch, MB_OK | MB_ICONWARNING);
  password->SetWindowText(QString());
  confirm->SetWindowText(QString());
  return false;
}

bool RightsChosen(QWidget* owner, int index) {
  if (index >= 0) return true;
  MessageBoxLan(owner, kTextNoRights, MB_OK | MB_ICONWARNING);
  return false;
}

bool Tell(QWidget* owner, bool done, int doneText, int refusedText) {
  MessageBoxLan(owner, done ? doneText : refusedText, MB_OK | (done ? MB_ICONINFORMATION : MB_ICONERROR));
  return done;
}

void FillUserList(CZelkListCtrl* list, const QStringList& rightsNames) {
  std::vector<tagUserInfo> all;
  Store()->GetUserList(&all);
  std::vector<tagListCtrlLine> lines;
  for (const tagUserInfo& u : all) {
    // A level outside the names leaves the cell empty instead of reading past the end: with three
    // names, levels -1 and 3 both show no text.
    const QString rights = u.level >= 0 && u.level < rightsNames.size() ? rightsNames[u.level] : QString();
    lines.push_back({{u.name, rights}});
  }
  list->DeleteAllItems();
  list->SetLines(lines);
}

bool DeleteSelectedUsers(QWidget* owner, CZelkListCtrl* list) {
  std::vector<int> rows = list->GetSelectedItems();
  if (rows.empty()) return false;
  // Cancelling still answers true, because false is reserved for an empty selection.
  if (MessageBoxLan(owner, kTextConfirmDelete, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return true;
  QStringList refused;
  // From the last row up, so that removing a row keeps the others' numbers.
  std::sort(rows.begin(), rows.end());
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const QString name = list->GetItemText(*it, 0);
    // Prepending undoes the backward walk: if rows 1 and 4 are refused, row 4 is noted first and
    // row 1 goes before it, so the box names them from top to bottom.
    if (Store()->DeleteUser(name)) list->DeleteItem(*it);
    else refused.prepend(name);
  }
  if (!refused.isEmpty())
    MessageBox(owner, LanText(kTextNotDeleted) + refused.join(", "), QString(), MB_OK | MB_ICONWARNING);
  return true;
}

QStringList RightsNames(int column) {
  QStringList names;
  Store()->GetLimitNameList(column, names);
  return names;
}

QStringList OfferedRights(int column) {
  QStringList names;
  Store()->GetCurLimitList(column, names);
  return names;
}

}  // namespace users

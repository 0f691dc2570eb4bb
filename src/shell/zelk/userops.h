// What the settings sheet's user page and the user management page both do
// with the user store: list the users with their rights, delete the selected
// ones, and pick the rights names to show and to offer.
#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

class CZelkEdit;
class CZelkListCtrl;
class QWidget;

namespace users {

// Texts both places use.
constexpr int kTextConfirmDelete = 34;
constexpr int kTextNotDeleted = 43;

// A text a form needs, and the box that asks for it when it is empty.
struct tagRequired {
  QString text;
  int message;
};
// False (after the box of the first empty text) unless every text is given.
bool Given(QWidget* owner, std::initializer_list<tagRequired> fields);
// A password and its confirmation: when they differ, the box says so and
// both edits are emptied; false then.
bool Confirmed(QWidget* owner, CZelkEdit* password, CZelkEdit* confirm);
// A rights level chosen (index >= 0); else the box asking for one.
bool RightsChosen(QWidget* owner, int index);
// Tells the store's answer: its success text, or the text that names the
// refusal. Returns the answer.
bool Tell(QWidget* owner, bool done, int doneText, int refusedText);

// Every user the current user may see: name and the name of its rights
// (empty when the level has no name); the list's rows are replaced.
void FillUserList(CZelkListCtrl* list, const QStringList& rightsNames);
// Deletes the users of the selected rows after the confirmation; a row goes
// only when its user was deleted, and the users the store refused are named
// in one box. False when no row was selected (nothing asked).
bool DeleteSelectedUsers(QWidget* owner, CZelkListCtrl* list);
// The rights names of every level, in language column `column`.
QStringList RightsNames(int column);
// The rights names of the levels below the current user's own.
QStringList OfferedRights(int column);

}  // namespace users

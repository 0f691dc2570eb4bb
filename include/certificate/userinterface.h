// CUserInterface: the workbench's users and their rights
// (CSingleton<CUserInterface>::Instance).
//
// The user store is config/UserInfo.txt in the program folder, an AES-192
// file (CIUtilBox) under the store pass phrase (CIUtilBox::GetStorePassPhrase)
// whose text only the user queryer reads and changes. The store is read
// afresh before every operation that needs it and written back (atomically)
// after every change.
//
// Until InitUserXmlInfo has run, GetCurUserLimit gives -1, GetCurUserInfo
// null and every other operation 0. After it the current user is "user" at
// level 0 until a login succeeds.
//
// Rules the store keeps whatever the caller does:
//  - passwords are kept only as salted hashes; a password handed in is used
//    once and cleared from the caller's record, and no record handed out
//    carries one;
//  - a user adds or deletes only users of a level below their own;
//  - a password changes only when the old one is given correctly.
//
// Called from the user-interface thread; no lock is taken.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "defstore/userinfo.h"
#include "win/singleton.h"

class CUserInterface {
 public:
  static const char* const kStoreFile;    // "config/UserInfo.txt" below the program folder
  static const char* const kDefaultUser;  // "user", the current user before any login

  CUserInterface();
  ~CUserInterface();
  CUserInterface(const CUserInterface&) = delete;
  CUserInterface& operator=(const CUserInterface&) = delete;

  // Makes the user data and reads the rights table from the store. 1 when
  // they were made now (whatever the store gave); 0 when they exist already.
  int InitUserXmlInfo();

  // Checks the record's name and password against the store; on success that
  // user becomes the current user (the record's level is filled). The
  // record's password is cleared either way.
  int UserLogin(tagUserInfo* user);

  // The current user (its password is always empty); null before init.
  const tagUserInfo* GetCurUserInfo() const;
  // The current user's right level; -1 before init.
  int GetCurUserLimit() const;

  // Appends the users the current level may see (levels up to its own).
  int GetUserList(std::vector<tagUserInfo>* list);
  // Adds a user of a level below the current one (the current level must be
  // at least 1) with the record's password, which must not be empty. 1 only
  // when the store was written; the record's password is cleared then, and
  // kept when the user is refused.
  int AddUser(tagUserInfo* user);
  // Deletes a user of a level below the current one. 1 only when the store
  // was written.
  int DeleteUser(const QString& name);
  // Changes the current user's password; 1 only when the old password was
  // right and the store was written.
  int ModifyCurUserPass(const QString& oldPassword, const QString& newPassword);

  // The rights table's names in language column `column` (a row without
  // that column gives its first text): every level; the levels below the
  // current one; the levels up to and including it. 1, or 0 when the table
  // is empty or (the last two) the current level is not in it.
  int GetLimitNameList(int column, QStringList& list);
  int GetCurLimitList(int column, QStringList& list);
  int GetFuncLimitList(int column, QStringList& list);

 private:
  struct UserData;
  bool ReadStore();
  bool WriteStore();
  QString RowText(int row, int column) const;
  int FillLimitList(int column, int rows, QStringList& list) const;

  std::unique_ptr<UserData> data_;
};

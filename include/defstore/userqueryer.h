// IUserQueryer: the reader and editor of the user store's text (the XML
// inside config/UserInfo.txt once it is deciphered), made from that text by
// IQueryerCreater::CreateUserQueryer. It owns the store's format; its callers
// never look into the text (schema: platform/defstore/SCHEMA.md, "User store").
//
// Passwords live in the store only as salted hashes (CPasswordHash); the
// queryer verifies and hashes, and never hands a password or a hash out.
// Every operation answers 0 while no valid store text is loaded.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "defstore/queryercreater.h"
#include "defstore/userinfo.h"

// The rights table: row r names right level r, column c in language c (the
// order of the installed languages).
using UserLimitTable = std::vector<QStringList>;

class IUserQueryer : public IQueryer {
 public:
  QueryerKind Kind() const override { return QueryerKind::User; }

  // Loads a store text; 0 (and nothing loaded) when it is not a valid store.
  virtual int SetXmlText(const QString& text) = 0;
  // The whole store text as it now stands; 0 while nothing is loaded.
  virtual int GetXmlText(QString& text) const = 0;

  // Appends the users whose level is at most `level` (passwords empty), in
  // store order; 1, or 0 while nothing is loaded.
  virtual int GetUserList(std::vector<tagUserInfo>* list, int level) const = 0;
  // The user of that name (case-sensitive), password empty; 0 when none.
  virtual int FindUser(const QString& name, tagUserInfo* user) const = 0;
  // Adds a user; 0 when the name is not usable or taken, or the level is
  // not a row of the rights table.
  virtual int AddUser(const QString& name, const QString& password, int level) = 0;
  virtual int DeleteUser(const QString& name) = 0;
  // Sets a new password when `oldPassword` is the user's password.
  virtual int ChangePassword(const QString& name, const QString& oldPassword, const QString& newPassword) = 0;
  // Checks name and password; on success fills the record's level.
  virtual int Login(tagUserInfo* user) const = 0;
  // Replaces `table` by the rights table; 0 when the store has none.
  virtual int GetLimitTable(UserLimitTable* table) const = 0;
};

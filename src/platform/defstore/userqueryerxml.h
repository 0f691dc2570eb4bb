// CUserQueryerXml: the user store as XML (SCHEMA.md, section "User store"):
//
//   <UserStore version="1">
//     <Levels>
//       <Level><Text>操作员</Text><Text>Operator</Text></Level>   <!-- level 0 -->
//       ...
//     </Levels>
//     <Users>
//       <User name="engineer" level="1" password="pbkdf2-sha256$..."/>
//     </Users>
//   </UserStore>
//
// A store text is taken whole or not at all: any fault (not well-formed, a
// missing or unknown element, a level outside the table, a duplicate name, a
// password that is not a hash, too many entries) is logged with its place and
// leaves the queryer without a store. An unknown attribute is logged and
// passed over.
#pragma once

#include <QString>
#include <vector>

#include "defstore/userqueryer.h"

namespace defstore {

class CUserQueryerXml : public IUserQueryer {
 public:
  static constexpr int kMaxLevels = 256;
  static constexpr int kMaxUsers = 65536;
  static constexpr int kMaxNameChars = 64;
  static constexpr int kMaxTextChars = 4096;

  CUserQueryerXml() = default;

  // Loads `text` as SetXmlText does.
  bool Load(const QString& text) { return SetXmlText(text) != 0; }

  int SetXmlText(const QString& text) override;
  int GetXmlText(QString& text) const override;
  int GetUserList(std::vector<tagUserInfo>* list, int level) const override;
  int FindUser(const QString& name, tagUserInfo* user) const override;
  int AddUser(const QString& name, const QString& password, int level) override;
  int DeleteUser(const QString& name) override;
  int ChangePassword(const QString& name, const QString& oldPassword, const QString& newPassword) override;
  int Login(tagUserInfo* user) const override;
  int GetLimitTable(UserLimitTable* table) const override;

  // True when `name` may name a user: 1 to kMaxNameChars characters, no
  // control character, no blank at either end.
  static bool IsValidName(const QString& name);

  // One user as the store holds it.
  struct User {
    QString name;
    int level = 0;
    QString hash;
  };

 private:
  const User* Find(const QString& name) const;
  User* Find(const QString& name);

  bool loaded_ = false;
  UserLimitTable levels_;
  std::vector<User> users_;
};

}  // namespace defstore

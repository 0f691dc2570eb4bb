/*
 * Keeps users and their levels in memory, filled from an XML text and written back as one. Loading
 * parses into local tables, and only a text that passes every check becomes the store; while
 * nothing is loaded, the calls that read or edit it return 0. Listed and looked-up users come with
 * an empty password field, and passwords are stored only as the hashes CPasswordHash makes. Edits
 * change memory alone, so a caller who wants to keep them must fetch the text with GetXmlText
 * afterwards.
 */
#include "userqueryerxml.h"

#include <QByteArray>
#include <algorithm>
#include <utility>
#include <pugixml.hpp>
#include <sstream>

#include "log/log.h"
#include "passwordhash.h"
#include "xmltext.h"

namespace {

const char* const kRoot = "UserStore";
const char* const kVersion = "1";

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// The first fault of a store text, with its line.
class Fault {
 public:
  explicit Fault(const QByteArray& buffer) : buffer_(buffer) {}
  bool Set(pugi::xml_node at, const QString& what) {
    // Only the first fault is kept. The result is false in any case, so a check can report and
    // leave in one return statement.
    if (text_.isEmpty())
      text_ = QString("user store line %1: <%2>: %3").arg(xmltext::LineOf(buffer_, at)).arg(Text(at.name()), what);
    return false;
  }
  const QString& What() const { return text_; }

 private:
  // A reference, not a copy: the buffer must outlive this object, as it does in SetXmlText, where
  // it is declared first.
  const QByteArray& buffer_;
  QString text_;
};

}  // namespace

bool CUserQueryerXml::IsValidName(const QString& name) {
  if (name.isEmpty() || name.size() > kMaxNameChars) return false;
  // Relies on the emptiness test above, because front() and back() need at least one character.
  if (name.front().isSpace() || name.back().isSpace()) return false;
  return std::none_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

int CUserQueryerXml::SetXmlText(const QString& text) {
  // The old store is dropped before parsing, so a refused text leaves nothing loaded rather than
  // the previous users.
  loaded_ = false;
  levels_.clear();
  users_.clear();

  QByteArray buffer;
  pugi::xml_document doc;
  if (!xmltext::Parse(text, "user store", buffer, doc)) return 0;
  Fault fault(buffer);
  UserLimitTable levels;
  std::vector<User> users;
  auto parse = [&]() -> bool {
    const pugi::xml_node root = doc.document_element();
    // The std::string makes this a comparison of characters; two plain char pointers would compare
    // addresses.
    if (std::string(root.name()) != kRoot) return fault.Set(root, QString("the root element must be <%1>").arg(kRoot));
    for (pugi::xml_node n : root.children()) {
      if (n.type() != pugi::node_element) continue;
      const std::string name = n.name();
      if (name == "Levels") {
        for (pugi::xml_node l : n.children()) {
          if (l.type() != pugi::node_element) continue;
          if (std::string(l.name()) != "Level") return fault.Set(l, "only <Level> belongs in <Levels>");
          // Tested before the row is added, so exactly kMaxLevels levels are accepted and the next
          // one is refused.
          if (static_cast<int>(levels.size()) >= kMaxLevels)
            return fault.Set(l, QString("more than %1 levels").arg(kMaxLevels));
          QStringList row;
          for (pugi::xml_node t : l.children()) {
            if (t.type() != pugi::node_element) continue;
            if (std::string(t.name()) != "Text") return fault.Set(t, "only <Text> belongs in <Level>");
            const QString s = Text(t.child_value());
            if (s.size() > kMaxTextChars) return fault.Set(t, "text too long");
            row.append(s);
          }
          if (row.isEmpty()) return fault.Set(l, "a level needs a <Text> per language");
          levels.push_back(row);
        }
      } else if (name == "Users") {
        for (pugi::xml_node u : n.children()) {
          if (u.type() != pugi::node_element) continue;
          if (std::string(u.name()) != "User") return fault.Set(u, "only <User> belongs in <Users>");
          if (static_cast<int>(users.size()) >= kMaxUsers)
            return fault.Set(u, QString("more than %1 users").arg(kMaxUsers));
          User user;
          user.name = Text(u.attribute("name").value());
          // A missing attribute reads as an empty string, which IsValidName refuses, so absent and
          // empty names share one message.
          if (!IsValidName(user.name)) return fault.Set(u, "missing or unusable name");
          if (!xmltext::ParseInt(u.attribute("level").value(), user.level)) return fault.Set(u, "missing or bad level");
          user.hash = Text(u.attribute("password").value());
          if (!CPasswordHash::IsHash(user.hash))
            return fault.Set(u, "password must be a password hash (zelkcrypt hash makes one)");
          // The comparison is exact and case-sensitive: "Anna" and "anna" are two different users.
          if (std::any_of(users.begin(), users.end(), [&](const User& o) { return o.name == user.name; }))
            return fault.Set(u, QString("user name %1 given twice").arg(user.name));
          users.push_back(user);
        }
      } else {
        return fault.Set(n, "unknown element");
      }
    }
    if (levels.empty()) return fault.Set(root, "no <Levels> with at least one <Level>");
    // Levels are checked only after the whole tree is read, since <Users> may stand before
    // <Levels>. With three levels, 0 to 2 pass and 3 is refused.
    for (const User& u : users) {
      if (u.level < 0 || u.level >= static_cast<int>(levels.size()))
        return fault.Set(root, QString("user %1 has level %2, outside the %3 levels").arg(u.name).arg(u.level).arg(levels.size()));
    }
    return true;
  };
  if (!parse()) {
    CLog::Instance()->Error(fault.What() + "; not loaded");
    return 0;
  }
  // Reached only when every check has passed, so the members never hold part of a text.
  levels_ = std::move(levels);
  users_ = std::move(users);
  loaded_ = true;
  return 1;
}

int CUserQueryerXml::GetXmlText(QString& text) const {
  if (!loaded_) return 0;
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child(kRoot);
  root.append_attribute("version") = kVersion;
  pugi::xml_node levels = root.append_child("Levels");
  for (const QStringList& row : levels_) {
    pugi::xml_node l = levels.append_child("Level");
    for (const QString& t : row) l.append_child("Text").text() = t.toUtf8().constData();
  }
  pugi::xml_node users = root.append_child("Users");
  for (const User& u : users_) {
    pugi::xml_node n = users.append_child("User");
    n.append_attribute("name") = u.name.toUtf8().constData();
    n.append_attribute("level") = u.level;
    n.append_attribute("password") = u.hash.toUtf8().constData();
  }
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
  text = QString::fromStdString(out.str());
  return 1;
}

const CUserQueryerXml::User* CUserQueryerXml::Find(const QString& name) const {
  const auto it = std::find_if(users_.begin(), users_.end(), [&](const User& u) { return u.name == name; });
  // The pointer leads into the vector, so it must not be used after a user is added or deleted.
  return it == users_.end() ? nullptr : &*it;
}

CUserQueryerXml::User* CUserQueryerXml::Find(const QString& name) {
  // as_const selects the const overload; without it this function would call itself without end.
  return const_cast<User*>(std::as_const(*this).Find(name));
}

int CUserQueryerXml::GetUserList(std::vector<tagUserInfo>* list, int level) const {
  if (!loaded_ || !list) return 0;
  for (const User& u : users_) {
    // The level is an inclusive upper bound: 1 gives the users of levels 0 and 1. Entries are
    // appended, so whatever the caller's list already holds stays in it.
    if (u.level <= level) list->push_back(tagUserInfo{u.name, QString(), u.level});
  }
  return 1;
}

int CUserQueryerXml::FindUser(const QString& name, tagUserInfo* user) const {
  const User* u = loaded_ ? Find(name) : nullptr;
  if (!u) return 0;
  // The output is optional; a null pointer just asks whether the name exists.
  if (user) *user = tagUserInfo{u->name, QString(), u->level};
  return 1;
}

int CUserQueryerXml::AddUser(const QString& name, const QString& password, int level) {
  // An existing name is refused here, which keeps names unique as the loader requires; a duplicate
  // would make the next load of the saved text fail.
  if (!loaded_ || !IsValidName(name) || Find(name)) return 0;
  if (level < 0 || level >= static_cast<int>(levels_.size())) return 0;
  if (static_cast<int>(users_.size()) >= kMaxUsers) return 0;
  // Hashing comes after the other checks, and an empty result counts as failure, so the list is
  // still unchanged when 0 is returned.
  const QString hash = CPasswordHash::Hash(password);
  if (hash.isEmpty()) return 0;
  users_.push_back(User{name, level, hash});
  return 1;
}

int CUserQueryerXml::DeleteUser(const QString& name) {
  if (!loaded_) return 0;
  const auto it = std::find_if(users_.begin(), users_.end(), [&](const User& u) { return u.name == name; });
  if (it == users_.end()) return 0;
  users_.erase(it);
  return 1;
}

int CUserQueryerXml::ChangePassword(const QString& name, const QString& oldPassword, const QString& newPassword) {
  User* found = loaded_ ? Find(name) : nullptr;
  if (!found) {
    // An unknown name gives 0 just as a wrong password does, so the caller cannot tell the two
    // apart by the result.
    CPasswordHash::VerifyNothing(oldPassword);
    return 0;
  }
  if (!CPasswordHash::Verify(oldPassword, found->hash)) return 0;
  // The new hash goes into a local first; if hashing fails, the old password stays in force.
  const QString hash = CPasswordHash::Hash(newPassword);
  if (hash.isEmpty()) return 0;
  found->hash = hash;
  return 1;
}

// The structure is both input and output: name and password are read, and the level is written
// only on success.
int CUserQueryerXml::Login(tagUserInfo* user) const {
  if (!user) return 0;
  const User* found = loaded_ ? Find(user->name) : nullptr;
  if (!found) {
    CPasswordHash::VerifyNothing(user->password);
    return 0;
  }
  if (!CPasswordHash::Verify(user->password, found->hash)) return 0;
  user->level = found->level;
  return 1;
}

// Hands out a copy of the levels, in which a row's index is the level number that users carry.
int CUserQueryerXml::GetLimitTable(UserLimitTable* table) const {
  if (!loaded_ || !table) return 0;
  *table = levels_;
  return 1;
}

/*
 * Keeps users, their levels and their password hashes in memory, and converts them from and to XML
 * text. Loading parses the text and lets a reader check the whole document into local tables,
 * which replace the members only if no fault was found. The other calls depend on the loaded flag
 * and return 0 without it. Changes stay in memory until the caller fetches the text again and
 * stores it. Clear passwords are hashed on the way in and are never kept.
 */
#include "userqueryerxml.h"

#include <QByteArray>
#include <algorithm>
#include <pugixml.hpp>
#include <sstream>
#include <utility>

#include "defstore/passwordhash.h"
#include "log/log.h"
#include "xmltext.h"

// Returns null for a faulty text, and the half-made object is freed on that path. On success the
// factory takes ownership, and the caller gets a plain pointer that must not be deleted.
IUserQueryer* IQueryerCreater::CreateUserQueryer(const QString& text) {
  auto q = std::make_unique<defstore::CUserQueryerXml>();
  if (!q->Load(text)) return nullptr;
  return Adopt(std::move(q));
}

namespace defstore {

namespace {

const char* const kUserRoot = "UserStore";
const char* const kVersion = "1";

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Reads a store document into levels and users; keeps the first fault with
// its line.
class StoreReader {
 public:
  // Holds references only, so the buffer and both tables must outlive the reader. The buffer is
  // needed to turn a node's position into a line number for messages.
  StoreReader(const QByteArray& buffer, UserLimitTable& levels, std::vector<CUserQueryerXml::User>& users)
      : buffer_(buffer), levels_(levels), users_(users) {}

  bool Read(pugi::xml_node root) {
    if (std::string(root.name()) != kUserRoot)
      return Fail(root, QString("the root element must be <%1>").arg(kUserRoot));
    for (pugi::xml_node n : root.children()) {
      // Comments and other nodes that are not elements are skipped here and in the loops below, so
      // they may stand between the entries.
      if (n.type() != pugi::node_element) continue;
      const std::string name = n.name();
      if (name == "Levels") {
        if (!ReadLevels(n)) return false;
      } else if (name == "Users") {
        if (!ReadUsers(n)) return false;
      } else {
        return Fail(n, "unknown element");
      }
    }
    if (levels_.empty()) return Fail(root, "no <Levels> with at least one <Level>");
    // Levels are checked once everything is read, because <Users> may stand before <Levels>. With
    // two levels, 0 and 1 pass and 2 is refused.
    for (const CUserQueryerXml::User& u : users_) {
      if (u.level < 0 || u.level >= static_cast<int>(levels_.size()))
        return Fail(
            root, QString("user %1 has level %2, outside the %3 levels").arg(u.name).arg(u.level).arg(levels_.size()));
    }
    return true;
  }
  const QString& Fault() const { return fault_; }

 private:
  bool ReadLevels(pugi::xml_node levels) {
    for (pugi::xml_node l : levels.children()) {
      if (l.type() != pugi::node_element) continue;
      if (std::string(l.name()) != "Level") return Fail(l, "only <Level> belongs in <Levels>");
      // Tested before the row is added, so exactly kMaxLevels levels are still accepted.
      if (static_cast<int>(levels_.size()) >= CUserQueryerXml::kMaxLevels)
        return Fail(l, QString("more than %1 levels").arg(CUserQueryerXml::kMaxLevels));
      QStringList row;
      for (pugi::xml_node t : l.children()) {
        if (t.type() != pugi::node_element) continue;
        if (std::string(t.name()) != "Text") return Fail(t, "only <Text> belongs in <Level>");
        const QString s = Text(t.child_value());
        if (s.size() > CUserQueryerXml::kMaxTextChars) return Fail(t, "text too long");
        row.append(s);
      }
      if (row.isEmpty()) return Fail(l, "a level needs a <Text> per language");
      // A level has no number in the document: its position is its number. Reordering the <Level>
      // elements therefore changes the rights of existing users.
      levels_.push_back(row);
    }
    return true;
  }

  bool ReadUsers(pugi::xml_node users) {
    for (pugi::xml_node u : users.children()) {
      if (u.type() != pugi::node_element) continue;
      if (std::string(u.name()) != "User") return Fail(u, "only <User> belongs in <Users>");
      if (static_cast<int>(users_.size()) >= CUserQueryerXml::kMaxUsers)
        return Fail(u, QString("more than %1 users").arg(CUserQueryerXml::kMaxUsers));
      CUserQueryerXml::User user;
      // A missing attribute reads as an empty text, which the name check refuses, so absence needs
      // no test of its own.
      user.name = Text(u.attribute("name").value());
      if (!CUserQueryerXml::IsValidName(user.name)) return Fail(u, "missing or unusable name");
      if (!ParseInt32(u.attribute("level").value(), user.level)) return Fail(u, "missing or bad level");
      user.hash = Text(u.attribute("password").value());
      if (!CPasswordHash::IsHash(user.hash))
        return Fail(u, "password must be a password hash (zelkcrypt hash makes one)");
      // The comparison is exact, so "a" and "A" are two users. Unique names are what lets Find
      // stop at the first match.
      if (std::any_of(users_.begin(), users_.end(),
                      [&](const CUserQueryerXml::User& o) { return o.name == user.name; }))
        return Fail(u, QString("user name %1 given twice").arg(user.name));
      for (pugi::xml_attribute a : u.attributes()) {
        const std::string an = a.name();
        // Unknown attributes are reported but do not stop the load. They are not kept either, so
        // they are gone once the store is written back.
        if (an != "name" && an != "level" && an != "password")
          CLog::Instance()->Info("user store line %d: <User>: unknown attribute %s ignored", TextLineOf(buffer_, u),
                                 a.name());
      }
      users_.push_back(user);
    }
    return true;
  }

  bool Fail(pugi::xml_node at, const QString& what) {
    // Returns false in every case so that callers can write "return Fail(...)". An empty fault_
    // means no fault so far, so a later call cannot replace the first message.
    if (fault_.isEmpty())
      fault_ = QString("user store line %1: <%2>: %3").arg(TextLineOf(buffer_, at)).arg(Text(at.name()), what);
    return false;
  }

  const QByteArray& buffer_;
  UserLimitTable& levels_;
  std::vector<CUserQueryerXml::User>& users_;
  QString fault_;
};

}  // namespace

// Used by both the reader and AddUser, so a name that can be added can also be loaded again.
// Changing the rule may make existing stores unloadable.
bool CUserQueryerXml::IsValidName(const QString& name) {
  // The empty test has to come first, since front() and back() below need at least one character.
  if (name.isEmpty() || name.size() > kMaxNameChars) return false;
  if (name.front().isSpace() || name.back().isSpace()) return false;
  return std::none_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

int CUserQueryerXml::SetXmlText(const QString& text) {
  // The old content goes before parsing, so a failed load leaves an empty, unloaded store and not
  // the previous users.
  loaded_ = false;
  levels_.clear();
  users_.clear();

  QByteArray buffer;
  pugi::xml_document doc;
  if (!ParseXmlText(text, "user store", buffer, doc)) return 0;
  // The reader fills local tables. If a late user is faulty, the users read before it are dropped
  // with them and never reach the members.
  UserLimitTable levels;
  std::vector<User> users;
  StoreReader reader(buffer, levels, users);
  if (!reader.Read(doc.document_element())) {
    CLog::Instance()->Error(reader.Fault() + "; not loaded");
    return 0;
  }
  levels_ = std::move(levels);
  users_ = std::move(users);
  loaded_ = true;
  return 1;
}

// Writes the levels in table order, because the order carries their numbers. What it writes has to
// stay within what StoreReader accepts, or the store could not be loaded again.
int CUserQueryerXml::GetXmlText(QString& text) const {
  if (!loaded_) return 0;
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child(kUserRoot);
  root.append_attribute("version") = kVersion;
  pugi::xml_node levels = root.append_child("Levels");
  for (const QStringList& row : levels_) {
    pugi::xml_node l = levels.append_child("Level");
    // The UTF-8 bytes live only to the end of this statement; that is enough, because pugixml
    // copies the text.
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
  // Leaves out the XML declaration and indents by two spaces. The output depends only on the
  // stored data, so loading and writing again gives the same text.
  doc.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
  text = QString::fromStdString(out.str());
  return 1;
}

// The pointer leads into the vector, so adding or deleting a user makes it invalid. Null means
// that no user has this name.
const CUserQueryerXml::User* CUserQueryerXml::Find(const QString& name) const {
  const auto it = std::find_if(users_.begin(), users_.end(), [&](const User& u) { return u.name == name; });
  return it == users_.end() ? nullptr : &*it;
}

// The const_cast is allowed because the object is not const in this overload; it saves writing the
// search twice.
CUserQueryerXml::User* CUserQueryerXml::Find(const QString& name) {
  return const_cast<User*>(std::as_const(*this).Find(name));
}

int CUserQueryerXml::GetUserList(std::vector<tagUserInfo>* list, int level) const {
  if (!loaded_ || !list) return 0;
  for (const User& u : users_) {
    // Appends to the caller's list without clearing it. The password field stays empty, so not
    // even the hash leaves the store this way.
    if (u.level <= level) list->push_back(tagUserInfo{u.name, QString(), u.level});
  }
  return 1;
}

int CUserQueryerXml::FindUser(const QString& name, tagUserInfo* user) const {
  const User* u = loaded_ ? Find(name) : nullptr;
  if (!u) return 0;
  // A null user is allowed and turns the call into a plain test for existence.
  if (user) *user = tagUserInfo{u->name, QString(), u->level};
  return 1;
}

int CUserQueryerXml::AddUser(const QString& name, const QString& password, int level) {
  if (!loaded_ || !IsValidName(name) || Find(name)) return 0;
  if (level < 0 || level >= static_cast<int>(levels_.size())) return 0;
  if (static_cast<int>(users_.size()) >= kMaxUsers) return 0;
  // Hashing is slow by design, so it comes after the cheap checks.
  const QString hash = CPasswordHash::Hash(password);
  // An empty text means that hashing failed. If it were stored, the reader would refuse the whole
  // store at the next load.
  if (hash.isEmpty()) return 0;
  users_.push_back(User{name, level, hash});
  return 1;
}

int CUserQueryerXml::DeleteUser(const QString& name) {
  if (!loaded_) return 0;
  // Searches here and not through Find, because erase needs an iterator.
  const auto it = std::find_if(users_.begin(), users_.end(), [&](const User& u) { return u.name == name; });
  if (it == users_.end()) return 0;
  users_.erase(it);
  return 1;
}

int CUserQueryerXml::ChangePassword(const QString& name, const QString& oldPassword, const QString& newPassword) {
  User* found = loaded_ ? Find(name) : nullptr;
  if (!found) {
    CPasswordHash::VerifyNothing(oldPassword);
    return 0;
  }
  // The old password must match even when it is the empty one. A wrong password and an unknown
  // name both return 0, so the result does not tell them apart.
  if (!CPasswordHash::Verify(oldPassword, found->hash)) return 0;
  const QString hash = CPasswordHash::Hash(newPassword);
  if (hash.isEmpty()) return 0;
  // Replaced only after the new hash exists, so a failure above leaves the old password valid.
  found->hash = hash;
  return 1;
}

int CUserQueryerXml::Login(tagUserInfo* user) const {
  if (!user) return 0;
  const User* found = loaded_ ? Find(user->name) : nullptr;
  if (!found) {
    CPasswordHash::VerifyNothing(user->password);
    return 0;
  }
  if (!CPasswordHash::Verify(user->password, found->hash)) return 0;
  // Written on success only; after a failed login the caller still finds the level it passed in.
  user->level = found->level;
  return 1;
}

// Replaces the caller's table with a copy, unlike GetUserList, which appends. The row index is the
// level number.
int CUserQueryerXml::GetLimitTable(UserLimitTable* table) const {
  if (!loaded_ || !table) return 0;
  *table = levels_;
  return 1;
}

}  // namespace defstore

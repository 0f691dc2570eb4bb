/*
 * Handles login, user management and the level names over one encrypted store file.
 * InitUserXmlInfo must come first, as it creates data_; without it the other calls return 0, -1 or
 * null. Login and changes begin with ReadStore, so they work on the file's present content, and a
 * change is made in the queryer and then put on disk by WriteStore. The rights of a call come from
 * data_->current, which only a successful login replaces.
 */
#include "certificate/userinterface.h"

#include "defstore/queryercreater.h"
#include "defstore/userqueryer.h"
#include "log/log.h"
#include "utilbox/iutilbox.h"
#include "win/paths.h"

const char* const CUserInterface::kStoreFile = "config/UserInfo.txt";
const char* const CUserInterface::kDefaultUser = "user";

struct CUserInterface::UserData {
  QString storePath;
  QString passPhrase;
  IQueryerCreater factory;          // owns the queryer
  IUserQueryer* queryer = nullptr;  // made on the first successful read
  tagUserInfo current{kDefaultUser, QString(), 0};
  UserLimitTable limits;
};

CUserInterface::CUserInterface() = default;

// Defined here, where UserData is complete, because data_ has to delete it.
CUserInterface::~CUserInterface() = default;

int CUserInterface::InitUserXmlInfo() {
  if (data_) return 0;
  data_ = std::make_unique<UserData>();
  // Joined without a separator, so ProgramFolder has to end in one.
  data_->storePath = win::ProgramFolder() + kStoreFile;
  data_->passPhrase = CIUtilBox::GetStorePassPhrase();
  // The table is taken once, here; later reads leave it alone. If this read fails it stays empty
  // and the three list calls return 0.
  if (ReadStore()) data_->queryer->GetLimitTable(&data_->limits);
  return 1;
}

// Deciphers the store and hands its text to the queryer.
bool CUserInterface::ReadStore() {
  CIUtilBox* box = CSingleton<CIUtilBox>::Instance();
  QString text;
  if (!box || !box->DecryptFileToStrAES(data_->storePath, text, data_->passPhrase)) {
    CLog::Instance()->Info("user store %s cannot be read", qUtf8Printable(data_->storePath));
    return false;
  }
  bool valid = false;
  // The queryer is made once and then given new text at each read. If making it fails, the pointer
  // stays null and the next read tries again.
  if (data_->queryer) {
    valid = data_->queryer->SetXmlText(text) != 0;
  } else {
    data_->queryer = data_->factory.CreateUserQueryer(text);
    valid = data_->queryer != nullptr;
  }
  if (!valid) {
    CLog::Instance()->Error("user store %s is not a valid store (wrong pass phrase?)",
                            qUtf8Printable(data_->storePath));
    return false;
  }
  return true;
}

// Needs a queryer, so callers must have had ReadStore succeed first. After a failed write the
// queryer still holds the change, until the next successful ReadStore replaces it with the file's
// content.
bool CUserInterface::WriteStore() {
  CIUtilBox* box = CSingleton<CIUtilBox>::Instance();
  QString text;
  if (!box || !data_->queryer->GetXmlText(text)) return false;
  if (box->EncryptStrToFileAES(text, data_->storePath, data_->passPhrase)) return true;
  CLog::Instance()->Error("user store %s was not written; the change is lost", qUtf8Printable(data_->storePath));
  return false;
}

int CUserInterface::UserLogin(tagUserInfo* user) {
  if (!user) return 0;
  int result = 0;
  if (data_ && ReadStore()) {
    // The login runs on a copy, so a refusal leaves the caller's name and level and the current
    // user as they were.
    tagUserInfo attempt{user->name, user->password, -1};
    result = data_->queryer->Login(&attempt);
    attempt.password.clear();
    if (result) {
      user->level = attempt.level;
      data_->current = tagUserInfo{attempt.name, QString(), attempt.level};
      CLog::Instance()->Info("user %s logged in at level %d", qUtf8Printable(attempt.name), attempt.level);
    } else {
      CLog::Instance()->Info("login of %s refused", qUtf8Printable(attempt.name));
    }
  }
  // Cleared whatever the result, even when the store could not be read.
  user->password.clear();
  return result;
}

// The pointer leads into data_, so a later login changes what it shows.
const tagUserInfo* CUserInterface::GetCurUserInfo() const { return data_ ? &data_->current : nullptr; }

int CUserInterface::GetCurUserLimit() const { return data_ ? data_->current.level : -1; }

int CUserInterface::GetUserList(std::vector<tagUserInfo>* list) {
  if (!data_ || !list || !ReadStore()) return 0;
  return data_->queryer->GetUserList(list, data_->current.level);
}

int CUserInterface::AddUser(tagUserInfo* user) {
  // A new user always gets a password; a refused record keeps its password,
  // so that a caller who tries again adds the user with the password given.
  if (!user || user->password.isEmpty()) return 0;
  // Only a user of level 1 or more manages users, and only below their own level.
  if (!data_ || data_->current.level < 1 || user->level < 0 || user->level >= data_->current.level) return 0;
  if (!ReadStore() || !data_->queryer->AddUser(user->name, user->password, user->level)) return 0;
  if (!WriteStore()) return 0;
  user->password.clear();
  CLog::Instance()->Info("user %s (level %d) added by %s", qUtf8Printable(user->name), user->level,
                         qUtf8Printable(data_->current.name));
  return 1;
}

int CUserInterface::DeleteUser(const QString& name) {
  if (!data_ || name.isEmpty() || data_->current.level < 1 || !ReadStore()) return 0;
  tagUserInfo target;
  // The target must be strictly below: at level 1 a level 0 user can be deleted, a level 1 user
  // cannot. This also keeps users from deleting themselves.
  if (!data_->queryer->FindUser(name, &target) || target.level >= data_->current.level) return 0;
  if (!data_->queryer->DeleteUser(name) || !WriteStore()) return 0;
  CLog::Instance()->Info("user %s deleted by %s", qUtf8Printable(name), qUtf8Printable(data_->current.name));
  return 1;
}

int CUserInterface::ModifyCurUserPass(const QString& oldPassword, const QString& newPassword) {
  if (!data_ || !ReadStore()) return 0;
  if (!data_->queryer->ChangePassword(data_->current.name, oldPassword, newPassword)) return 0;
  return WriteStore() ? 1 : 0;
}

// The caller keeps row within the table. An unknown column falls back to the first text: in a row
// of two texts, column 5 or -1 gives text 0.
QString CUserInterface::RowText(int row, int column) const {
  const QStringList& texts = data_->limits[static_cast<std::size_t>(row)];
  if (column >= 0 && column < texts.size()) return texts[column];
  return texts.isEmpty() ? QString() : texts.front();
}

int CUserInterface::FillLimitList(int column, int rows, QStringList& list) const {
  list.clear();
  for (int r = 0; r < rows; ++r) list.append(RowText(r, column));
  return 1;
}

int CUserInterface::GetLimitNameList(int column, QStringList& list) {
  if (!data_ || data_->limits.empty()) return 0;
  return FillLimitList(column, static_cast<int>(data_->limits.size()), list);
}

int CUserInterface::GetCurLimitList(int column, QStringList& list) {
  if (!data_ || data_->limits.empty()) return 0;
  const int k = data_->current.level;
  // The level comes from the store and may have no row in the table.
  if (k < 0 || k >= static_cast<int>(data_->limits.size())) return 0;
  return FillLimitList(column, k, list);
}

int CUserInterface::GetFuncLimitList(int column, QStringList& list) {
  if (!data_ || data_->limits.empty()) return 0;
  const int k = data_->current.level;
  if (k < 0 || k >= static_cast<int>(data_->limits.size())) return 0;
  // One row more than GetCurLimitList: level 1 gives rows 0 and 1 here, and only row 0 there.
  return FillLimitList(column, k + 1, list);
}

/*
 * Exercises CUserInterface against real encrypted store files: what it answers before and after
 * InitUserXmlInfo, who may log in, and who may add, delete or change users. The fixture's tests
 * write a store into a temporary program folder, then init, log in and act, since the rights of a
 * call come from the user who logged in last. Results are checked through the class itself and in
 * places by deciphering the file again. The last test uses the installed store instead.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "certificate/userinterface.h"
#include "defstore/userqueryer.h"
#include "storetext.h"
#include "utilbox/iutilbox.h"
#include "win/paths.h"

using namespace testing_store;

namespace {

// A program folder of its own with a user store in config/UserInfo.txt.
class UserInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::SetProgramFolder(home.path());
    QDir(home.path()).mkpath("config");
    CIUtilBox::SetMessageHandler([this](const QString& t) { messages.append(t); });
  }
  // The message handler captures this fixture, so it is taken away before the fixture is
  // destroyed.
  void TearDown() override {
    CIUtilBox::SetMessageHandler(nullptr);
    win::SetProgramFolder(QString());
  }
  QString storePath() const { return home.filePath("config/UserInfo.txt"); }
  void writeStore(const QString& text, const QString& phrase = "74658391") {
    // A failure here ends only this helper; the test is marked failed but runs on.
    ASSERT_EQ(CIUtilBox().EncryptStrToFileAES(text, storePath(), phrase), 1);
  }
  QString readStore() {
    QString text;
    CIUtilBox().DecryptFileToStrAES(storePath(), text, "74658391");
    return text;
  }
  int login(const char* name, const char* password) {
    // The level is an output: it goes in as -1 and UserLogin sets it on success. The record is
    // local, so tests that look at the level or the cleared password call UserLogin themselves.
    tagUserInfo u{QString::fromUtf8(name), QString::fromUtf8(password), -1};
    return users.UserLogin(&u);
  }

  QTemporaryDir home;
  CUserInterface users;
  QStringList messages;
};

// Without InitUserXmlInfo there is no data_, and the calls stop there with 0, -1 for the level or
// null for the user, although a readable store is on disk.
TEST_F(UserInterfaceTest, NothingWorksBeforeInit) {
  writeStore(StoreText(DefaultUsers()));
  EXPECT_EQ(users.GetCurUserLimit(), -1);
  EXPECT_EQ(users.GetCurUserInfo(), nullptr);
  EXPECT_EQ(login("admin", "adm"), 0);
  std::vector<tagUserInfo> list;
  EXPECT_EQ(users.GetUserList(&list), 0);
  tagUserInfo u{"x", "y", 0};
  EXPECT_EQ(users.AddUser(&u), 0);
  EXPECT_EQ(users.DeleteUser("operator"), 0);
  EXPECT_EQ(users.ModifyCurUserPass("a", "b"), 0);
  QStringList names;
  EXPECT_EQ(users.GetLimitNameList(0, names), 0);
  EXPECT_EQ(users.GetCurLimitList(0, names), 0);
  EXPECT_EQ(users.GetFuncLimitList(0, names), 0);
}

TEST_F(UserInterfaceTest, InitOnceAndTheDefaultUser) {
  writeStore(StoreText(DefaultUsers()));
  EXPECT_EQ(users.InitUserXmlInfo(), 1);
  EXPECT_EQ(users.InitUserXmlInfo(), 0);
  ASSERT_NE(users.GetCurUserInfo(), nullptr);
  EXPECT_EQ(users.GetCurUserInfo()->name, "user");
  EXPECT_EQ(users.GetCurUserLimit(), 0);
  QStringList names;
  ASSERT_EQ(users.GetLimitNameList(1, names), 1);
  EXPECT_EQ(names, QStringList({"Operator", "Engineer", "Administrator"}));
  ASSERT_EQ(users.GetLimitNameList(0, names), 1);
  EXPECT_EQ(names[0], QString::fromUtf8("操作员"));
  ASSERT_EQ(users.GetCurLimitList(1, names), 1);
  EXPECT_TRUE(names.isEmpty());  // level 0 gives no level below it
  // The default user is not in the store: it can change nothing.
  EXPECT_EQ(users.ModifyCurUserPass("", "x"), 0);
}

TEST_F(UserInterfaceTest, MissingOrDamagedStoreLeavesTheDefaultUser) {
  struct Case {
    const char* what;
    QByteArray bytes;  // null: no file
  };
  const Case cases[] = {
      {"missing", QByteArray()}, {"truncated", QByteArray(20, 'x')}, {"not a store", QByteArray(32, 'x')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(storePath());
    // Only a null array means no file. The other two are written as they are, one of 20 bytes and
    // one of 32, which is a whole number of 16-byte blocks.
    if (!c.bytes.isNull()) {
      QFile f(storePath());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
    }
    // Init works once per object, so each case needs a new one.
    CUserInterface fresh;
    // Init returns 1 even without a readable store; the failure shows in the empty level table,
    // for which GetLimitNameList returns 0.
    EXPECT_EQ(fresh.InitUserXmlInfo(), 1);
    EXPECT_EQ(fresh.GetCurUserLimit(), 0);
    QStringList names;
    EXPECT_EQ(fresh.GetLimitNameList(0, names), 0);
    tagUserInfo u{"admin", "adm", -1};
    EXPECT_EQ(fresh.UserLogin(&u), 0);
  }
  // Three cases with two reads each make six failed reads, of which only two reach the message
  // handler.
  EXPECT_EQ(messages, QStringList({"The file may be damaged or encrypted without AES!",
                                   "The file may be damaged or encrypted without AES!"}));  // init and login
}

TEST_F(UserInterfaceTest, LoginMakesTheCurrentUserWithoutKeepingThePassword) {
  writeStore(StoreText(DefaultUsers()));
  users.InitUserXmlInfo();
  tagUserInfo u{"engineer", "eng", -1};
  ASSERT_EQ(users.UserLogin(&u), 1);
  EXPECT_EQ(u.level, 1);
  EXPECT_TRUE(u.password.isEmpty());  // the caller's copy is cleared
  EXPECT_EQ(users.GetCurUserInfo()->name, "engineer");
  EXPECT_TRUE(users.GetCurUserInfo()->password.isEmpty());
  EXPECT_EQ(users.GetCurUserLimit(), 1);

  tagUserInfo wrong{"admin", "nope", -1};
  EXPECT_EQ(users.UserLogin(&wrong), 0);
  EXPECT_TRUE(wrong.password.isEmpty());
  EXPECT_EQ(users.GetCurUserInfo()->name, "engineer");  // a failed login changes nothing
  EXPECT_EQ(users.UserLogin(nullptr), 0);
}

// Three levels: rows below and up to the current level.
TEST_F(UserInterfaceTest, RightsListsFollowTheCurrentLevel) {
  writeStore(StoreText(DefaultUsers()));
  users.InitUserXmlInfo();
  ASSERT_EQ(login("admin", "adm"), 1);
  // The old entry must be gone afterwards: the list is replaced, not extended.
  QStringList names = {"stale"};
  // At level 2 this gives rows 0 and 1, while GetFuncLimitList adds the user's own row 2.
  ASSERT_EQ(users.GetCurLimitList(1, names), 1);
  EXPECT_EQ(names, QStringList({"Operator", "Engineer"}));
  ASSERT_EQ(users.GetFuncLimitList(1, names), 1);
  EXPECT_EQ(names, QStringList({"Operator", "Engineer", "Administrator"}));
  // A language column the table does not have gives each row's first text.
  ASSERT_EQ(users.GetLimitNameList(5, names), 1);
  EXPECT_EQ(names[1], QString::fromUtf8("工程师"));
  ASSERT_EQ(users.GetLimitNameList(-1, names), 1);
  EXPECT_EQ(names.size(), 3);

  ASSERT_EQ(login("operator", "op"), 1);
  ASSERT_EQ(users.GetFuncLimitList(1, names), 1);
  EXPECT_EQ(names, QStringList({"Operator"}));
}

TEST_F(UserInterfaceTest, UsersAreManagedOnlyBelowTheOwnLevel) {
  writeStore(StoreText(DefaultUsers()));
  users.InitUserXmlInfo();

  tagUserInfo op{"op2", "pw", 0};
  EXPECT_EQ(users.AddUser(&op), 0);  // the default user (level 0) manages nobody
  EXPECT_EQ(users.DeleteUser("operator"), 0);

  ASSERT_EQ(login("engineer", "eng"), 1);
  struct Add {
    const char* name;
    int level;
    int result;
  };
  // Run in order by a level 1 user. Only level 0 is in range, so 1, 2 and -1 are refused by level.
  // The second op2 and the empty name pass that check and are refused further on, op2 because the
  // first row has already added it.
  const Add adds[] = {{"op2", 0, 1}, {"eng2", 1, 0}, {"adm2", 2, 0}, {"neg", -1, 0}, {"op2", 0, 0}, {"", 0, 0}};
  for (const Add& a : adds) {
    tagUserInfo u{a.name, "pw", a.level};
    EXPECT_EQ(users.AddUser(&u), a.result) << a.name << " " << a.level;
    EXPECT_EQ(u.password.isEmpty(), a.result == 1) << a.name << " " << a.level;  // cleared only once added
  }
  EXPECT_EQ(users.DeleteUser("admin"), 0);     // above
  EXPECT_EQ(users.DeleteUser("nopass"), 0);    // same level
  EXPECT_EQ(users.DeleteUser("engineer"), 0);  // oneself
  EXPECT_EQ(users.DeleteUser("nobody"), 0);
  EXPECT_EQ(users.DeleteUser(""), 0);
  EXPECT_EQ(users.DeleteUser("op2"), 1);

  ASSERT_EQ(login("admin", "adm"), 1);
  EXPECT_EQ(users.DeleteUser("engineer"), 1);
  EXPECT_EQ(login("engineer", "eng"), 0);

  std::vector<tagUserInfo> list;
  // At level 2 the list includes admin, so users of the own level are listed though they cannot be
  // managed.
  ASSERT_EQ(users.GetUserList(&list), 1);
  QStringList names;
  for (const tagUserInfo& u : list) names.append(u.name);
  EXPECT_EQ(names, QStringList({"operator", "admin", "nopass", QString::fromUtf8("张工")}));
}

// A refused record keeps its password: the same record given again after the
// refusal adds the user with that password, never with an empty one; and a new
// user without a password is refused.
TEST_F(UserInterfaceTest, RefusedAddKeepsThePasswordAndEmptyPasswordsAreRefused) {
  writeStore(StoreText(DefaultUsers()));
  users.InitUserXmlInfo();

  tagUserInfo u{"op3", "first-pw", 0};
  EXPECT_EQ(users.AddUser(&u), 0);  // the default user (level 0) manages nobody
  EXPECT_EQ(u.password, "first-pw");
  ASSERT_EQ(login("engineer", "eng"), 1);
  ASSERT_EQ(users.AddUser(&u), 1);  // the same record again
  EXPECT_TRUE(u.password.isEmpty());
  EXPECT_EQ(login("op3", ""), 0);
  EXPECT_EQ(login("op3", "first-pw"), 1);

  ASSERT_EQ(login("engineer", "eng"), 1);
  tagUserInfo empty{"op4", "", 0};
  EXPECT_EQ(users.AddUser(&empty), 0);
  EXPECT_EQ(login("op4", ""), 0);
  tagUserInfo found;
  IQueryerCreater factory;
  IUserQueryer* store = factory.CreateUserQueryer(readStore());  // the factory owns it
  ASSERT_NE(store, nullptr);
  // Looked up in the deciphered file itself, since a refused login does not tell a missing user
  // from a wrong password.
  EXPECT_EQ(store->FindUser("op4", &found), 0);
  EXPECT_EQ(store->FindUser("op3", &found), 1);
}

TEST_F(UserInterfaceTest, PasswordChangeNeedsTheOldPassword) {
  writeStore(StoreText(DefaultUsers()));
  users.InitUserXmlInfo();
  ASSERT_EQ(login("nopass", ""), 1);
  EXPECT_EQ(users.ModifyCurUserPass("guess", "mine"), 0);  // an empty password still has to be given
  EXPECT_EQ(users.ModifyCurUserPass("", "mine"), 1);
  EXPECT_EQ(login("nopass", ""), 0);
  EXPECT_EQ(login("nopass", "mine"), 1);
  // The refused login above left nopass as the current user, whose password is now "mine", so the
  // empty one no longer fits.
  EXPECT_EQ(users.ModifyCurUserPass("", "again"), 0);
  EXPECT_EQ(users.ModifyCurUserPass("mine", "again"), 1);
  EXPECT_EQ(login("nopass", "again"), 1);
}

TEST_F(UserInterfaceTest, StoreIsWrittenBackWithHashesOnly) {
  writeStore(StoreText(DefaultUsers()));
  users.InitUserXmlInfo();
  ASSERT_EQ(login("admin", "adm"), 1);
  tagUserInfo u{QString::fromUtf8("王五"), "s3cret-word", 1};
  ASSERT_EQ(users.AddUser(&u), 1);

  // AES works on 16-byte blocks, so the file length must be a multiple of 16.
  EXPECT_EQ(QFileInfo(storePath()).size() % 16, 0);
  const QString text = readStore();
  EXPECT_TRUE(text.contains(QString::fromUtf8("王五")));
  EXPECT_FALSE(text.contains("s3cret-word"));
  IQueryerCreater factory;
  EXPECT_NE(factory.CreateUserQueryer(text), nullptr);

  // Another process start sees the new user.
  CUserInterface later;
  later.InitUserXmlInfo();
  tagUserInfo again{QString::fromUtf8("王五"), "s3cret-word", -1};
  EXPECT_EQ(later.UserLogin(&again), 1);
  EXPECT_EQ(again.level, 1);
  // Writing must leave nothing else behind in the folder, hidden files included.
  EXPECT_EQ(QDir(home.filePath("config")).entryList(QDir::Files | QDir::Hidden), QStringList({"UserInfo.txt"}));
}

TEST_F(UserInterfaceTest, PassPhraseComesFromTheSetting) {
  QFile ini(home.filePath("config/Security.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Store]\r\nPassPhrase=another phrase\r\n");
  ini.close();
  writeStore(StoreText(DefaultUsers()), "another phrase");
  // The phrase is taken over during init, so the setting must be on disk and closed before this
  // call.
  users.InitUserXmlInfo();
  EXPECT_EQ(login("admin", "adm"), 1);

  CUserInterface other;  // the store under the built-in phrase no longer reads
  // The setting still names the other phrase while the file is now written with the helper's
  // default, so init keeps the default user and the login fails.
  writeStore(StoreText(DefaultUsers()));
  other.InitUserXmlInfo();
  tagUserInfo u{"admin", "adm", -1};
  EXPECT_EQ(other.UserLogin(&u), 0);
}

}  // namespace

namespace {

// The store the build installs from share-src/ reads with the installed pass
// phrase, names every level in every installed language and lets its
// accounts in.
TEST(InstalledStore, ReadsAndLetsTheEngineerIn) {
  // Without the fixture no temporary program folder is set, so the store is looked for in the
  // program folder as it stands.
  CUserInterface users;
  // This is 1 even when the store cannot be read, so the level names below are the real proof of
  // reading.
  ASSERT_EQ(users.InitUserXmlInfo(), 1);
  QStringList chs, eng;
  ASSERT_EQ(users.GetLimitNameList(0, chs), 1);
  ASSERT_EQ(users.GetLimitNameList(1, eng), 1);
  EXPECT_EQ(eng, QStringList({"Operator", "Engineer", "Administrator"}));
  EXPECT_EQ(chs.size(), eng.size());
  // A missing column would fall back to the first text and make both lists alike.
  EXPECT_NE(chs, eng);
  tagUserInfo u{"engineer", "engineer", -1};
  ASSERT_EQ(users.UserLogin(&u), 1);
  EXPECT_EQ(u.level, 1);
}

}  // namespace

/*
 * Checks the user store from both sides: as a class filled with XML text, and as an object
 * obtained from the factory. The fixture loads the same default users before each test, so tests
 * may add, delete and change users without affecting one another. Further tests feed faulty
 * documents and expect the whole store to be refused, with an error that names the line. Passwords
 * go in as clear text and may come out only as hashes.
 */
#include <gtest/gtest.h>

#include "defstore/funclimitqueryer.h"
#include "storetext.h"
#include "testsupport.h"
#include "userqueryerxml.h"

using defstore::CUserQueryerXml;
using namespace testing_store;

namespace {

class UserQueryerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(q.SetXmlText(StoreText(DefaultUsers())), 1); }
  // The level starts at -1, which is no valid level, so a login that fails and leaves it alone can
  // be told from one that returned level 0.
  int login(const char* name, const char* password, int* level = nullptr) {
    tagUserInfo u{QString::fromUtf8(name), QString::fromUtf8(password), -1};
    const int r = q.Login(&u);
    if (level) *level = u.level;
    return r;
  }
  CUserQueryerXml q;
};

TEST_F(UserQueryerTest, LoginTable) {
  struct Case {
    const char* name;
    const char* password;
    int result;
    int level;
  };
  // The failing rows keep the level -1. Names and passwords are both compared with case, so
  // "Engineer" and "Eng" fail where "engineer" and "eng" succeed.
  const Case cases[] = {
      {"engineer", "eng", 1, 1}, {"admin", "adm", 1, 2},     {"operator", "op", 1, 0},
      {"张工", "密码", 1, 1},    {"nopass", "", 1, 1},       {"engineer", "Eng", 0, -1},
      {"engineer", "", 0, -1},   {"Engineer", "eng", 0, -1}, {"nobody", "eng", 0, -1},
      {"", "", 0, -1},           {"nopass", "x", 0, -1},
  };
  for (const Case& c : cases) {
    int level = -1;
    EXPECT_EQ(login(c.name, c.password, &level), c.result) << c.name << "/" << c.password;
    EXPECT_EQ(level, c.level) << c.name;
  }
  EXPECT_EQ(q.Login(nullptr), 0);
}

TEST_F(UserQueryerTest, ListsUsersUpToALevelWithoutPasswords) {
  std::vector<tagUserInfo> list;
  // The limit is inclusive: with 1, the levels 0 and 1 are listed in store order, and admin with
  // level 2 is left out.
  ASSERT_EQ(q.GetUserList(&list, 1), 1);
  QStringList names;
  for (const tagUserInfo& u : list) {
    names.append(u.name);
    EXPECT_TRUE(u.password.isEmpty());
  }
  EXPECT_EQ(names, QStringList({"operator", "engineer", "nopass", QString::fromUtf8("张工")}));
  // GetUserList appends to the vector, so without clearing it the next call would give 4 + 5 = 9
  // entries and not 5.
  list.clear();
  ASSERT_EQ(q.GetUserList(&list, 2), 1);
  EXPECT_EQ(list.size(), 5u);

  UserLimitTable table;
  ASSERT_EQ(q.GetLimitTable(&table), 1);
  ASSERT_EQ(table.size(), 3u);
  // The row index is the level number and the columns are its texts, one per language.
  EXPECT_EQ(table[2], QStringList({QString::fromUtf8("管理员"), "Administrator"}));

  tagUserInfo found;
  ASSERT_EQ(q.FindUser("admin", &found), 1);
  EXPECT_EQ(found.level, 2);
  EXPECT_TRUE(found.password.isEmpty());
  EXPECT_EQ(q.FindUser("ADMIN", &found), 0);
}

TEST_F(UserQueryerTest, AddDeleteAndChangePassword) {
  EXPECT_EQ(q.AddUser("new", "pw", 0), 1);
  EXPECT_EQ(login("new", "pw"), 1);
  EXPECT_EQ(q.AddUser("new", "other", 0), 0);  // the name is taken
  // The store has three levels, 0 to 2, so 3 is the first number past them.
  EXPECT_EQ(q.AddUser("x", "pw", 3), 0);       // no such level
  EXPECT_EQ(q.AddUser("x", "pw", -1), 0);
  EXPECT_EQ(q.AddUser("", "pw", 0), 0);
  EXPECT_EQ(q.AddUser(" padded", "pw", 0), 0);
  EXPECT_EQ(q.AddUser("a\nb", "pw", 0), 0);
  EXPECT_EQ(q.AddUser(QString(65, 'n'), "pw", 0), 0);

  // A refused change must leave the old password valid, which the next line relies on.
  EXPECT_EQ(q.ChangePassword("new", "wrong", "next"), 0);
  EXPECT_EQ(q.ChangePassword("new", "pw", "next"), 1);
  EXPECT_EQ(login("new", "pw"), 0);
  EXPECT_EQ(login("new", "next"), 1);
  // An empty password is a password like any other: it must be given.
  EXPECT_EQ(q.ChangePassword("nopass", "anything", "x"), 0);
  EXPECT_EQ(q.ChangePassword("nopass", "", "x"), 1);
  EXPECT_EQ(q.ChangePassword("nobody", "", "x"), 0);

  EXPECT_EQ(q.DeleteUser("new"), 1);
  EXPECT_EQ(q.DeleteUser("new"), 0);
  EXPECT_EQ(login("new", "next"), 0);
}

TEST_F(UserQueryerTest, StoreTextRoundTripKeepsOnlyHashes) {
  ASSERT_EQ(q.AddUser(QString::fromUtf8("李四"), "clear-secret", 1), 1);
  QString text;
  ASSERT_EQ(q.GetXmlText(text), 1);
  EXPECT_FALSE(text.contains("clear-secret"));
  // The quote is part of the search: the name "admin" contains "adm" as well, but only a password
  // written in clear would end in adm and a quote.
  EXPECT_FALSE(text.contains("adm\""));
  EXPECT_TRUE(text.contains(QString::fromUtf8("李四")));

  CUserQueryerXml again;
  ASSERT_EQ(again.SetXmlText(text), 1);
  tagUserInfo u{QString::fromUtf8("李四"), "clear-secret", -1};
  EXPECT_EQ(again.Login(&u), 1);
  EXPECT_EQ(u.level, 1);
  UserLimitTable a, b;
  q.GetLimitTable(&a);
  again.GetLimitTable(&b);
  EXPECT_EQ(a, b);
  QString text2;
  again.GetXmlText(text2);
  // Equal texts show that saving writes the stored hashes as they are. Hashing again would bring a
  // fresh salt and so another text.
  EXPECT_EQ(text2, text);
}

TEST(UserQueryer, FaultyStoresAreRefusedWhole) {
  // A valid hash for the cases below, so that each is refused for the fault it shows and not for
  // its password.
  const QString hash = CPasswordHash::Hash("p", kTestIterations);
  // Two levels are defined, so a user with level 2 is just outside.
  const QString levels = "<Levels><Level><Text>a</Text></Level><Level><Text>b</Text></Level></Levels>";
  const QString bad[] = {
      "",
      "not xml",
      "<UserStore>",
      "<Users/>",                                          // another root
      "<UserStore><Users/></UserStore>",                   // no levels
      "<UserStore><Levels><Level/></Levels></UserStore>",  // a level without text
      "<UserStore>" + levels + "<Users><User name=\"a\" level=\"1\" password=\"p\"/></Users></UserStore>",  // clear
      "<UserStore>" + levels + "<Users><User name=\"a\" level=\"2\" password=\"" + hash + "\"/></Users></UserStore>",
      "<UserStore>" + levels + "<Users><User name=\"a\" level=\"x\" password=\"" + hash + "\"/></Users></UserStore>",
      "<UserStore>" + levels + "<Users><User level=\"0\" password=\"" + hash + "\"/></Users></UserStore>",
      "<UserStore>" + levels + "<Users><User name=\"a\" level=\"0\" password=\"" + hash +
          "\"/><User name=\"a\" level=\"1\" password=\"" + hash + "\"/></Users></UserStore>",
      "<UserStore>" + levels + "<Groups/></UserStore>",
      "<UserStore>" + levels + "<Users><Admin/></Users></UserStore>",
  };
  for (const QString& text : bad) {
    CUserQueryerXml q;
    EXPECT_EQ(q.SetXmlText(text), 0) << text.toStdString();
    QString out;
    // After a refusal the object counts as not loaded, and each call below must fail, even adding
    // a user that would otherwise be valid.
    EXPECT_EQ(q.GetXmlText(out), 0);
    std::vector<tagUserInfo> list;
    // The limit 9 is above all levels used here, so the 0 cannot come from filtering.
    EXPECT_EQ(q.GetUserList(&list, 9), 0);
    tagUserInfo u{"a", "p", -1};
    EXPECT_EQ(q.Login(&u), 0);
    EXPECT_EQ(q.AddUser("b", "p", 0), 0);
  }
}

}  // namespace

namespace {

TEST(UserQueryerFactory, MadeFromTheTextAndOwnedByTheFactory) {
  IQueryerCreater factory;
  EXPECT_EQ(factory.CreateUserQueryer("<UserStore>"), nullptr);
  IUserQueryer* q = factory.CreateUserQueryer(StoreText(DefaultUsers()));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Kind(), QueryerKind::User);
  IFuncLimitQueryer* rights = factory.CreateFuncLimitQueryer();
  ASSERT_NE(rights, nullptr);
  EXPECT_EQ(rights->Kind(), QueryerKind::Rights);
  // The refused first attempt is not counted; the user queryer and the rights queryer are.
  EXPECT_EQ(factory.QueryerCount(), 2u);
  // Release takes the object out of its factory, so q must not be used after this line.
  q->Release();
  EXPECT_EQ(factory.QueryerCount(), 1u);
}

TEST(UserQueryerFactory, AFaultIsLoggedWithItsLine) {
  testsupport::LogCapture log;
  IQueryerCreater factory;
  EXPECT_EQ(factory.CreateUserQueryer("<UserStore>\n  <Levels><Level><Text>a</Text></Level></Levels>\n"
                                      "  <Users>\n    <User name=\"x\" level=\"0\" password=\"clear\"/>\n"
                                      "  </Users>\n</UserStore>\n"),
            nullptr);
  const QStringList errors = log.Errors();
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains("user store line 4: <User>: password must be a password hash"))
      << errors[0].toStdString();
}

}  // namespace

// Store texts for the user-store tests: three levels and users with cheap
// hashes. Including this header makes every hash of the test program cheap.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <utility>
#include <vector>

#include "defstore/passwordhash.h"

namespace testing_store {

// Cheap hashes: the tests verify many passwords.
constexpr int kTestIterations = 1000;

struct TestUser {
  const char* name;
  int level;
  const char* password;
};

inline QString StoreText(const std::vector<TestUser>& users, int levels = 3) {
  static const char* const kNames[][2] = {
      {"操作员", "Operator"}, {"工程师", "Engineer"}, {"管理员", "Administrator"}, {"厂家", "Maker"}};
  QString s = "<UserStore version=\"1\">\n  <Levels>\n";
  for (int i = 0; i < levels; ++i)
    s += QString("    <Level><Text>%1</Text><Text>%2</Text></Level>\n")
             .arg(QString::fromUtf8(kNames[i][0]), kNames[i][1]);
  s += "  </Levels>\n  <Users>\n";
  for (const TestUser& u : users)
    s += QString("    <User name=\"%1\" level=\"%2\" password=\"%3\"/>\n")
             .arg(QString::fromUtf8(u.name))
             .arg(u.level)
             .arg(CPasswordHash::Hash(QString::fromUtf8(u.password), kTestIterations));
  return s + "  </Users>\n</UserStore>\n";
}

// Every test of a program that includes this header hashes with few
// iterations to stay fast.
class CheapHashes : public ::testing::Environment {
 public:
  void SetUp() override { CPasswordHash::SetNewHashIterations(kTestIterations); }
};
inline ::testing::Environment* const kCheapHashes = ::testing::AddGlobalTestEnvironment(new CheapHashes);

inline std::vector<TestUser> DefaultUsers() {
  return {{"operator", 0, "op"}, {"engineer", 1, "eng"}, {"admin", 2, "adm"}, {"nopass", 1, ""}, {"张工", 1, "密码"}};
}

}  // namespace testing_store

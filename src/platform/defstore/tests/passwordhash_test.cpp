/*
 * Checks the password hash class against published answers, against hashes it has just made, and
 * against damaged texts. A stored hash is one text of four fields divided by $: scheme, iteration
 * count, salt and key. Verify takes count and salt from that text, so a check needs nothing beside
 * the password and the text.
 */
#include <gtest/gtest.h>

#include "defstore/passwordhash.h"
#include "storetext.h"  // cheap hashes for the whole program

namespace {

// PBKDF2-HMAC-SHA-256 test vectors of RFC 7914 section 11 (first 32 bytes).
TEST(PasswordHash, KnownAnswersOfRfc7914) {
  EXPECT_TRUE(CPasswordHash::Verify("passwd", "pbkdf2-sha256$1$c2FsdA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw="));
  EXPECT_TRUE(
      CPasswordHash::Verify("Password", "pbkdf2-sha256$80000$TmFDbA==$TdzY9guYviGDDO5e8icB+WQaRBjQTAQUrv8Ih2s0q1Y="));
  EXPECT_FALSE(
      CPasswordHash::Verify("passwD", "pbkdf2-sha256$1$c2FsdA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw="));
  // The key belongs to one iteration; claiming two must fail, which shows that the count in the
  // text really drives the derivation.
  EXPECT_FALSE(
      CPasswordHash::Verify("passwd", "pbkdf2-sha256$2$c2FsdA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw="));
}

TEST(PasswordHash, NewHashesAreSaltedAndVerify) {
  const QString a = CPasswordHash::Hash("geheim", 1000);
  const QString b = CPasswordHash::Hash("geheim", 1000);
  ASSERT_TRUE(a.startsWith("pbkdf2-sha256$1000$"));
  EXPECT_NE(a, b);  // a fresh salt each time
  EXPECT_TRUE(CPasswordHash::IsHash(a));
  EXPECT_TRUE(CPasswordHash::Verify("geheim", a));
  EXPECT_TRUE(CPasswordHash::Verify("geheim", b));
  EXPECT_FALSE(CPasswordHash::Verify("Geheim", a));
  EXPECT_FALSE(CPasswordHash::Verify("", a));
  EXPECT_FALSE(a.contains("geheim"));

  const QString empty = CPasswordHash::Hash("", 1000);
  EXPECT_TRUE(CPasswordHash::Verify("", empty));
  EXPECT_FALSE(CPasswordHash::Verify("x", empty));
  const QString chinese = CPasswordHash::Hash(QString::fromUtf8("密码"), 1000);
  EXPECT_TRUE(CPasswordHash::Verify(QString::fromUtf8("密码"), chinese));

  // Counts outside 1 to kMaxIterations give an empty text instead of a hash, so callers have to
  // test for it before storing the result.
  EXPECT_EQ(CPasswordHash::Hash("x", 0), QString());
  EXPECT_EQ(CPasswordHash::Hash("x", CPasswordHash::kMaxIterations + 1), QString());
}

TEST(PasswordHash, MalformedHashesNeverVerify) {
  // This is the right key for "passwd" with one iteration, so the entries that carry it unchanged
  // are refused for their form and not for a wrong password.
  const char* key = "VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw=";
  const QString bad[] = {
      "",
      "passwd",                                         // a clear password
      QString("pbkdf2-sha1$1$c2FsdA==$%1").arg(key),    // another scheme
      QString("pbkdf2-sha256$0$c2FsdA==$%1").arg(key),  // no iterations
      QString("pbkdf2-sha256$-5$c2FsdA==$%1").arg(key),
      QString("pbkdf2-sha256$99999999$c2FsdA==$%1").arg(key),  // beyond the bound
      QString("pbkdf2-sha256$x$c2FsdA==$%1").arg(key),
      QString("pbkdf2-sha256$1$$%1").arg(key),          // no salt
      QString("pbkdf2-sha256$1$c2F*dA==$%1").arg(key),  // not base 64
      "pbkdf2-sha256$1$c2FsdA==$VawEblbj",              // short key
      QString("pbkdf2-sha256$1$c2FsdA==$%1$extra").arg(key),
  };
  for (const QString& h : bad) {
    EXPECT_FALSE(CPasswordHash::IsHash(h)) << h.toStdString();
    EXPECT_FALSE(CPasswordHash::Verify("passwd", h)) << h.toStdString();
  }
}

}  // namespace

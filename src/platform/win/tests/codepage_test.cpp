#include <gtest/gtest.h>

#include "win/codepage.h"

namespace {

TEST(CodePage, RoundTripsChineseThroughGbk) {
  const QString texts[] = {QString::fromUtf8("功能码错误"), QString::fromUtf8("读连续功能码,起始功能为【H02-00】"),
                           QString::fromUtf8("ASCII only 123"), QString()};
  for (const QString& t : texts) {
    const QByteArray gbk = win::UnicodeToAnsi(t);
    EXPECT_EQ(win::AnsiToUnicode(gbk), t);
  }
  // Known GBK bytes: 中 = D6 D0, 文 = CE C4.
  EXPECT_EQ(win::UnicodeToAnsi(QString::fromUtf8("中文")), QByteArray("\xD6\xD0\xCE\xC4"));
  EXPECT_EQ(win::AnsiToUnicode(QByteArray("\xD6\xD0\xCE\xC4")), QString::fromUtf8("中文"));
}

TEST(CodePage, BadInputNeverFails) {
  // A character GBK lacks becomes '?', and the rest survives.
  EXPECT_EQ(win::UnicodeToAnsi(QString::fromUtf8("a😀b")), QByteArray("a?b"));
  // A truncated double-byte sequence and a stray lead byte decode to U+FFFD.
  EXPECT_EQ(win::AnsiToUnicode(QByteArray("ab\xD6")), QString::fromUtf8("ab\xEF\xBF\xBD"));
  const QString mixed =
      win::AnsiToUnicode(QByteArray("\xFF"
                                    "x"));
  EXPECT_TRUE(mixed.endsWith('x'));
}

TEST(CodePage, DecodesTextFilesByContent) {
  bool ansi = true;
  EXPECT_EQ(win::DecodeText(QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("示波器").toUtf8(), &ansi),
            QString::fromUtf8("示波器"));
  EXPECT_FALSE(ansi);
  EXPECT_EQ(win::DecodeText(win::UnicodeToAnsi(QString::fromUtf8("示波器")), &ansi), QString::fromUtf8("示波器"));
  EXPECT_TRUE(ansi);
  EXPECT_FALSE(win::IsValidUtf8(QByteArray("\xC0\xAF")));  // overlong
  EXPECT_FALSE(win::IsValidUtf8(QByteArray("\xE4\xB8")));  // truncated
  EXPECT_TRUE(win::IsValidUtf8(QString::fromUtf8("中").toUtf8()));
}

}  // namespace

/*
 * Checks AES with 24-byte keys on two levels: KAES enciphers whole blocks in memory, and CIUtilBox
 * does the same for texts and files. Both use some of the same known blocks, which ties the file
 * form to the plain cipher. The text functions drop the zero padding again when they read, while
 * the whole-file functions keep it. The fixture collects the box's messages in a list, so a test
 * can tell failures that are reported to the user from silent ones. The message handler and the
 * program folder are shared by the whole process and are reset after use.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "encrypt.h"
#include "kaes.h"
#include "testfiles.h"
#include "utilbox/iutilbox.h"
#include "win/paths.h"

using testfiles::readAll;
using testfiles::writeAll;

namespace {

// FIPS-197 appendix C.2 (AES-192) and a few more blocks under the same key,
// worked out independently with the openssl command-line tool; NIST SP
// 800-38A F.1.3 (ECB-AES192) enciphers four blocks at once, each on its own,
// in place.
TEST(KAES, KnownAnswerVectors) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      // The pass phrase 74658391 as a key: its eight bytes and sixteen zeros.
      {"373436353833393100000000000000000000000000000000", "30313233343536373839616263646566",
       "20087a0813028591779ff3974d054fcb"},
      {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
       "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
       "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
       "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
       "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e"},
  };
  for (const Case& c : cases) {
    const QByteArray key = QByteArray::fromHex(c.key);
    QByteArray data = QByteArray::fromHex(c.plain);
    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(data.data());
    const auto size = static_cast<std::size_t>(data.size());
    // The constructor gets no length, so the buffer must hold a full key; the 48 hex digits of
    // each case give exactly 24 bytes.
    KAES aes(reinterpret_cast<const std::uint8_t*>(key.constData()));
    ASSERT_TRUE(aes.Encrypt(bytes, size));
    EXPECT_EQ(data.toHex(), QByteArray(c.cipher));
    // Works on the buffer that Encrypt() has just overwritten, so the plain text can come back
    // only from the cipher text.
    ASSERT_TRUE(aes.Decrypt(bytes, size));
    EXPECT_EQ(data.toHex(), QByteArray(c.plain));
    EXPECT_FALSE(aes.Encrypt(bytes, 15));  // not whole blocks
  }
}

TEST(KAES, KeyFromPassPhrase) {
  EXPECT_EQ(KAES::KeyFromPassPhrase("74658391").toHex(),
            QByteArray("373436353833393100000000000000000000000000000000"));
  // Only the first 24 ANSI bytes count; Chinese characters take two each.
  EXPECT_EQ(KAES::KeyFromPassPhrase("0123456789abcdefghijklmnXYZ"),
            KAES::KeyFromPassPhrase("0123456789abcdefghijklmn"));
  // The pass phrase goes through GBK here: two characters become the four bytes d3 c3 bb a7, and
  // not the six bytes of UTF-8.
  EXPECT_EQ(KAES::KeyFromPassPhrase(QString::fromUtf8("用户")).left(4).toHex(), QByteArray("d3c3bba7"));
  EXPECT_EQ(KAES::KeyFromPassPhrase("").size(), KAES::kKeyBytes);
}

class AesFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CIUtilBox::SetMessageHandler([this](const QString& t) { messages.append(t); });
  }
  // The handler captures `this` and is static, so it must be cleared before the fixture goes away;
  // a later message would otherwise call into a dead object.
  void TearDown() override { CIUtilBox::SetMessageHandler(nullptr); }
  QString path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  CIUtilBox box;
  QStringList messages;
  const QString key = "74658391";
};

TEST_F(AesFileTest, FileFormIsBareBlocksWithZeroPadding) {
  struct Case {
    QString text;
    int fileBytes;
    const char* hex;  // expected file content, when given
  };
  const Case cases[] = {
      {"0123456789abcdef", 16, "20087a0813028591779ff3974d054fcb"},
      {"0123456789abcdefX", 32, "20087a0813028591779ff3974d054fcbd99cffeeae2c55d0e6ca2ad5a41a834c"},
      {QString::fromUtf8("用户"), 16, "48d92f1bd4d69e3b46149f4e7427e56a"},  // GBK bytes d3 c3 bb a7
      {"", 0, ""},
      {QString(100, 'x'), 112, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // All cases write to the same path. The sizes run 16, 32, 16, 0 and 112, so a shorter store
    // must also fully replace a longer one.
    ASSERT_EQ(box.EncryptStrToFileAES(c.text, path("s.bin"), key), 1);
    const QByteArray bytes = readAll(path("s.bin"));
    // The size is rounded up to whole blocks of 16, and a text that already fits gets no extra
    // block: 16 bytes stay 16, 17 become 32, 100 become 112 and 0 stays 0.
    EXPECT_EQ(bytes.size(), c.fileBytes);
    if (c.hex) {
      EXPECT_EQ(bytes.toHex(), QByteArray(c.hex));
    }
    // The preset text shows that the result is replaced even when the file is empty and nothing is
    // deciphered.
    QString back = "stale";
    ASSERT_EQ(box.DecryptFileToStrAES(path("s.bin"), back, key), 1);
    EXPECT_EQ(back, c.text);
  }
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(AesFileTest, WholeFileOperationsKeepThePadding) {
  ASSERT_EQ(box.EncryptStrToFileAES("hello", path("a.bin"), key), 1);
  ASSERT_EQ(box.DecryptFileAES(path("a.bin"), path("a.txt"), key), 1);
  // "hello" fills 5 of 16 bytes. The file holds no record of the true length, so the 11 zeros come
  // out with the text.
  EXPECT_EQ(readAll(path("a.txt")), QByteArray("hello") + QByteArray(11, '\0'));

  // A file of several chunks with a partial last block survives a round trip.
  QByteArray big(200 * 1024 + 5, '\0');
  for (int i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 3);
  writeAll(path("big.raw"), big);
  ASSERT_EQ(box.EncryptFileAES(path("big.raw"), path("big.aes"), key), 1);
  // 200 * 1024 is a whole number of blocks, so the 5 bytes left over take one more block of 16,
  // and 11 zeros return on the way back.
  EXPECT_EQ(readAll(path("big.aes")).size(), 200 * 1024 + 16);
  ASSERT_EQ(box.DecryptFileAES(path("big.aes"), path("big.out"), key), 1);
  EXPECT_EQ(readAll(path("big.out")), big + QByteArray(11, '\0'));

  // Enciphering a file onto itself is safe.
  writeAll(path("same"), "0123456789abcdef");
  // With one path for both sides, the source has to be read completely before the target is
  // replaced.
  ASSERT_EQ(box.EncryptFileAES(path("same"), path("same"), key), 1);
  EXPECT_EQ(readAll(path("same")).toHex(), QByteArray("20087a0813028591779ff3974d054fcb"));
}

TEST_F(AesFileTest, PassPhrasesAgreeingInTheirFirst24BytesAreOneKey) {
  // The letters a to x are the 24 bytes that count; ONE and TWO come after them and are ignored.
  ASSERT_EQ(box.EncryptStrToFileAES("secret text", path("k.bin"), "abcdefghijklmnopqrstuvwxONE"), 1);
  QString out;
  ASSERT_EQ(box.DecryptFileToStrAES(path("k.bin"), out, "abcdefghijklmnopqrstuvwxTWO"), 1);
  EXPECT_EQ(out, "secret text");
  // A wrong key cannot be noticed by the form: the result is 1 and the text unreadable.
  ASSERT_EQ(box.DecryptFileToStrAES(path("k.bin"), out, "other"), 1);
  EXPECT_NE(out, "secret text");
}

TEST_F(AesFileTest, DamagedFilesGiveAClearErrorAndWriteNothing) {
  // 20 bytes are no multiple of 16, and this is what gives the damage away before any output is
  // written.
  writeAll(path("bad.bin"), QByteArray(20, 'z'));
  writeAll(path("out.txt"), "previous content");
  QString out = "kept";

  EXPECT_EQ(box.DecryptFileToStrAES(path("bad.bin"), out, key), 0);
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(box.DecryptFileAES(path("bad.bin"), path("out.txt"), key), 0);
  EXPECT_EQ(readAll(path("out.txt")), QByteArray("previous content"));  // never emptied or half-written
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[0], "The file may be damaged or encrypted without AES!");

  // A store cut short by a whole block deciphers, but to the text's first part only.
  ASSERT_EQ(box.EncryptStrToFileAES(QString(40, 'a'), path("cut.bin"), key), 1);
  QFile cut(path("cut.bin"));
  // 40 characters make a file of 48 bytes. Cut to 16 it still consists of whole blocks, so the
  // length check passes and the first 16 characters come back with result 1 and no message.
  ASSERT_TRUE(cut.resize(16));
  ASSERT_EQ(box.DecryptFileToStrAES(path("cut.bin"), out, key), 1);
  EXPECT_EQ(out, QString(16, 'a'));
  EXPECT_EQ(messages.size(), 2);
}

TEST_F(AesFileTest, MissingPathsAndFoldersFailWithoutLeavingFiles) {
  QString out;
  EXPECT_EQ(box.EncryptStrToFileAES("x", "", key), 0);
  EXPECT_EQ(box.DecryptFileToStrAES("", out, key), 0);
  EXPECT_EQ(box.DecryptFileToStrAES(path("none.bin"), out, key), 0);
  EXPECT_EQ(box.EncryptFileAES("", path("o"), key), 0);
  EXPECT_EQ(box.EncryptFileAES(path("none"), path("o"), key), 0);
  EXPECT_EQ(box.DecryptFileAES(path("none"), path("o"), key), 0);
  // The target's folder must exist already; saving does not create it.
  EXPECT_EQ(box.EncryptStrToFileAES("x", path("no/such/folder/f.bin"), key), 0);
  EXPECT_FALSE(QFile::exists(path("o")));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);  // no temporaries left
  // A missing path is reported by the result 0 alone, unlike a damaged file, which also raises a
  // message.
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(AesFileTest, BackslashAndProgramRelativePaths) {
  win::SetProgramFolder(dir.path());
  ASSERT_EQ(box.EncryptStrToFileAES("rel", ".\\r.bin", key), 1);
  QString out;
  // The store was written relative to the program folder. Reading it back by its full path proves
  // where it landed, and that mixed separators are accepted.
  ASSERT_EQ(box.DecryptFileToStrAES(dir.path() + "\\r.bin", out, key), 1);
  EXPECT_EQ(out, "rel");
  // The folder applies to the whole process; left set, it would point later tests at a deleted
  // directory.
  win::SetProgramFolder(QString());
}

TEST(StorePassPhrase, SettingWithTheBuiltInDefault) {
  QTemporaryDir home;
  win::SetProgramFolder(home.path());
  EXPECT_EQ(CIUtilBox::GetStorePassPhrase(), "74658391");
  QDir(home.path()).mkpath("config");
  writeAll(home.filePath("config/Security.ini"), "[Store]\r\nPassPhrase=Other-Phrase 1\r\n");
  // The setting file appeared after the first call, so this result also shows that the phrase is
  // read anew and not kept from before. The blank inside it survives.
  EXPECT_EQ(CIUtilBox::GetStorePassPhrase(), "Other-Phrase 1");
  win::SetProgramFolder(QString());
}

TEST(StorePassPhrase, InstalledSettingIsTheDefault) {
  EXPECT_EQ(CIUtilBox::GetStorePassPhrase(), CIUtilBox::kDefaultStorePassPhrase);
}

}  // namespace

/*
 * Runs the built zelkcrypt program as a child process and judges it by exit status, output and the
 * files it leaves. One test follows a user store from hashing a password through encipher, check
 * and decipher, then tries faulty sources and wrong usage. Each step builds on files that earlier
 * steps wrote into the same temporary folder.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "defstore/passwordhash.h"
#include "utilbox/iutilbox.h"

namespace {

struct ToolRun {
  int exitCode;
  QString out;
  QString err;
};

ToolRun zelkcrypt(const QStringList& args, const QByteArray& input = QByteArray()) {
  QProcess p;
  p.start(ZELKCRYPT_PATH, args);
  p.write(input);
  // Closing the channel gives the tool an end of input, so a command that reads a password cannot
  // wait for more.
  p.closeWriteChannel();
  p.waitForFinished(30000);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// ASSERT_TRUE needs a void function, and its failure leaves only this helper, not the calling
// test. The file is closed on return, before the tool reads it.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(ZelkCrypt, EnciphersCheckedSourcesOnly) {
  QTemporaryDir dir;
  const ToolRun hash = zelkcrypt({"hash", "--iterations", "1000"}, "pw\n");
  ASSERT_EQ(hash.exitCode, 0) << hash.err.toStdString();
  const QString h = hash.out.trimmed();
  EXPECT_TRUE(CPasswordHash::Verify("pw", h));

  const QByteArray store =
      "<UserStore><Levels><Level><Text>L0</Text></Level><Level><Text>L1</Text></Level></Levels>"
      "<Users><User name=\"u\" level=\"1\" password=\"" +
      h.toUtf8() + "\"/></Users></UserStore>";
  writeAll(dir.filePath("store.xml"), store);
  ASSERT_EQ(
      zelkcrypt({"encrypt", "--pass-phrase", "p1", dir.filePath("store.xml"), dir.filePath("store.aes")}).exitCode, 0);
  QString text;
  ASSERT_EQ(CIUtilBox().DecryptFileToStrAES(dir.filePath("store.aes"), text, "p1"), 1);
  EXPECT_EQ(text.toUtf8(), store);
  EXPECT_EQ(zelkcrypt({"check", "--pass-phrase", "p1", dir.filePath("store.aes")}).exitCode, 0);
  // A wrong pass phrase must end as a fault (1), not as wrong usage (2).
  EXPECT_EQ(zelkcrypt({"check", "--pass-phrase", "p2", dir.filePath("store.aes")}).exitCode, 1);
  const ToolRun dec = zelkcrypt({"decrypt", "--pass-phrase", "p1", dir.filePath("store.aes")});
  EXPECT_EQ(dec.out.toUtf8(), store);

  // A clear password, or a text of neither kind, never becomes an installed file.
  writeAll(dir.filePath("clear.xml"), QByteArray(store).replace(h.toUtf8(), "pw"));
  const ToolRun bad = zelkcrypt({"encrypt", dir.filePath("clear.xml"), dir.filePath("clear.aes")});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_TRUE(bad.err.contains("password")) << bad.err.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath("clear.aes")));
  writeAll(dir.filePath("other.xml"), "<Other/>");
  EXPECT_EQ(zelkcrypt({"encrypt", dir.filePath("other.xml"), dir.filePath("other.aes")}).exitCode, 1);

  writeAll(dir.filePath("rights.xml"), "<FuncLimit><Limit keyLow=\"1\" keyHigh=\"0\" state1=\"2\"/></FuncLimit>");
  // Neither this run nor the check after it names a pass phrase, so both fall back to the same
  // default one.
  EXPECT_EQ(zelkcrypt({"encrypt", dir.filePath("rights.xml"), dir.filePath("FuncLimit.xml")}).exitCode, 0);
  EXPECT_EQ(zelkcrypt({"check", dir.filePath("FuncLimit.xml")}).exitCode, 0);

  EXPECT_EQ(zelkcrypt({}).exitCode, 2);
  EXPECT_EQ(zelkcrypt({"encrypt", "only-one"}).exitCode, 2);
}

}  // namespace

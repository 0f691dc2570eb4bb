// zelkcrypt: makes and reads the workbench's enciphered files (the user store
// config/UserInfo.txt and the rights files FuncLimit.xml) from their plain
// XML sources.
//
//   zelkcrypt encrypt [options] PLAIN OUT   check PLAIN, then encipher it into OUT
//   zelkcrypt decrypt [options] IN [OUT]    decipher IN into OUT (or print it)
//   zelkcrypt check   [options] IN          decipher IN and check its content
//   zelkcrypt hash [--iterations N]         read a password from standard input,
//                                           print its hash for a <User password="...">
// options:
//   --pass-phrase P       the pass phrase (default: the setting below)
//   --program-folder DIR  take the pass phrase from DIR/config/Security.ini
//                         (default: the program folder of this tool)
//
// A plain source is UTF-8 XML whose root is <UserStore> or <FuncLimit>; it is
// checked with the same readers the workbench uses, so a faulty source never
// becomes an installed file. Exit status 0 on success, 1 on a fault, 2 on
// wrong usage.
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>

#include "defstore/funclimitqueryer.h"
#include "defstore/passwordhash.h"
#include "defstore/queryercreater.h"
#include "defstore/userqueryer.h"
#include "log/log.h"
#include "utilbox/iutilbox.h"
#include "win/codepage.h"
#include "win/paths.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFault = 1;
constexpr int kExitUsage = 2;

int Usage() {
  std::fprintf(stderr,
               "usage: zelkcrypt encrypt [--pass-phrase P | --program-folder DIR] PLAIN OUT\n"
               "       zelkcrypt decrypt [--pass-phrase P | --program-folder DIR] IN [OUT]\n"
               "       zelkcrypt check   [--pass-phrase P | --program-folder DIR] IN\n"
               "       zelkcrypt hash [--iterations N]   (password on standard input)\n");
  return kExitUsage;
}

int Fault(const QString& text) {
  std::fprintf(stderr, "zelkcrypt: %s\n", qUtf8Printable(text));
  return kExitFault;
}

// Checks a store or rights text with the workbench's own readers.
bool CheckText(const QString& text, const QString& what) {
  IQueryerCreater factory;
  if (text.contains("<UserStore")) {
    if (factory.CreateUserQueryer(text)) return true;
    Fault(what + ": not a valid user store");
    return false;
  }
  if (text.contains("<FuncLimit")) {
    IFuncLimitQueryer* q = factory.CreateFuncLimitQueryer();
    if (q && q->LoadFromText(text)) return true;
    Fault(what + ": not a valid rights text");
    return false;
  }
  Fault(what + ": neither a <UserStore> nor a <FuncLimit> text");
  return false;
}

int Hash(const QStringList& args) {
  int iterations = CPasswordHash::kDefaultIterations;
  if (args.size() == 2 && args[0] == "--iterations") {
    bool ok = false;
    iterations = args[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > CPasswordHash::kMaxIterations) return Usage();
  } else if (!args.isEmpty()) {
    return Usage();
  }
  std::string line;
  std::getline(std::cin, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const QString hash = CPasswordHash::Hash(QString::fromStdString(line), iterations);
  if (hash.isEmpty()) return Fault("no random salt could be made");
  std::printf("%s\n", qUtf8Printable(hash));
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  CLog::Instance()->SetLevel(CLog::LevelError);
  CLog::Instance()->SetEcho(true);  // a fault's place is shown where the tool runs
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
  if (args.isEmpty()) return Usage();
  const QString command = args.takeFirst();
  if (command == "hash") return Hash(args);

  QString phrase;
  bool havePhrase = false;
  while (args.size() >= 2 && args[0].startsWith("--")) {
    if (args[0] == "--pass-phrase") {
      phrase = args[1];
      havePhrase = true;
    } else if (args[0] == "--program-folder") {
      win::SetProgramFolder(args[1]);
    } else {
      return Usage();
    }
    args.remove(0, 2);
  }
  if (!havePhrase) phrase = CIUtilBox::GetStorePassPhrase();
  CIUtilBox box;
  CIUtilBox::SetMessageHandler([](const QString& text) { Fault(text); });

  if (command == "encrypt" && args.size() == 2) {
    QFile plain(args[0]);
    if (!plain.open(QIODevice::ReadOnly)) return Fault(args[0] + ": cannot be read");
    const QString text = win::DecodeText(plain.readAll());
    if (!CheckText(text, args[0])) return kExitFault;
    if (!box.EncryptStrToFileAES(text, args[1], phrase)) return Fault(args[1] + ": cannot be written");
    return kExitOk;
  }
  if ((command == "decrypt" && (args.size() == 1 || args.size() == 2)) || (command == "check" && args.size() == 1)) {
    QString text;
    if (!box.DecryptFileToStrAES(args[0], text, phrase)) return Fault(args[0] + ": cannot be deciphered");
    if (command == "check") return CheckText(text, args[0]) ? kExitOk : kExitFault;
    if (args.size() == 1) {
      std::fwrite(text.toUtf8().constData(), 1, static_cast<size_t>(text.toUtf8().size()), stdout);
      return kExitOk;
    }
    QFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0) return Fault(args[1] + ": cannot be written");
    return kExitOk;
  }
  return Usage();
}

/*
 * Puts settings, serial ports, text files, folders, file encryption and text tables behind one
 * object. The folder methods resolve their paths with win::ResolvePath, hand the work to files_
 * and turn its bool into 1 or 0; the AES methods pass paths on as given. The port list lives in
 * the object and is refilled by a refresh, while the message handler and the workbook probe are
 * shared by the whole process, each under its own mutex.
 */
#include "utilbox/iutilbox.h"

#include <climits>
#include <cstdlib>
#include <mutex>

#include "comportscan.h"
#include "encrypt.h"
#include "fileoperate.h"
#include "filetxtanalyze.h"
#include "log/log.h"
#include "win/codepage.h"
#include "win/paths.h"
#include "win/profile.h"

const char* const CIUtilBox::kDefaultStorePassPhrase = "74658391";
const char* const CIUtilBox::kFallbackPort = "COM1";

namespace {
const char* const kSecurityIni = "config/Security.ini";
const char* const kStoreSection = "Store";
const char* const kPassPhraseKey = "PassPhrase";
constexpr int kHexBase = 16;

std::mutex g_messageMutex;
CIUtilBox::MessageHandler g_messageHandler;
}  // namespace

CIUtilBox::CIUtilBox() : portScan_(std::make_unique<CComPortScan>()), files_(std::make_unique<CFileOperate>()) {}

CIUtilBox::~CIUtilBox() { ports_.clear(); }

// --- Settings and notices ----------------------------------------------------

QString CIUtilBox::GetStorePassPhrase() {
  // The folder and the relative name are joined as they stand, so ProgramFolder must end with a
  // separator. The default applies when the file, the section or the key is absent.
  return GetPrivateProfileString(kStoreSection, kPassPhraseKey, kDefaultStorePassPhrase,
                                 win::ProgramFolder() + kSecurityIni);
}

void CIUtilBox::SetMessageHandler(MessageHandler handler) {
  std::lock_guard<std::mutex> lock(g_messageMutex);
  g_messageHandler = std::move(handler);
}

void CIUtilBox::ShowMessage(const QString& text) {
  MessageHandler handler;
  {
    // The handler is copied under the lock and called after it is released, so a handler may
    // itself call ShowMessage or SetMessageHandler without blocking on the mutex. With no handler
    // set, the text goes to the error log.
    std::lock_guard<std::mutex> lock(g_messageMutex);
    handler = g_messageHandler;
  }
  if (handler) handler(text);
  else CLog::Instance()->Error(QString("message: %1").arg(text));
}

// --- Serial ports --------------------------------------------------------------

int CIUtilBox::FindEnableComm(QStringList* out, bool refresh) {
  // A refresh appends the ports to `out`, whereas a call without one replaces the content of `out`
  // with the list kept from the last refresh. Before the first refresh that list is empty and the
  // result is 0.
  if (refresh) {
    ports_.clear();
    GetCOMPortList(&ports_);
    if (out) out->append(ports_);
    return ports_.isEmpty() ? 0 : 1;
  }
  if (ports_.isEmpty()) return 0;
  if (out) *out = ports_;
  return 1;
}

int CIUtilBox::GetCOMPortList(QStringList* out) {
  if (!out) return 1;
  out->append(portScan_->Scan());
  // The test is on the caller's whole list, not on what the scan found: a list that already held
  // entries gets no fallback port, even when the scan adds nothing.
  if (out->isEmpty()) out->append(kFallbackPort);
  return 1;
}

void CIUtilBox::SetSerialPortRoots(const QString& sysTtyFolder, const QString& devFolder) {
  portScan_->SetRoots(sysTtyFolder, devFolder);
}

// --- Text files ------------------------------------------------------------------

int CIUtilBox::OpenSelectFile(bool write, const QString& path, CTextFile* file) {
  if (!file) return 0;
  return file->Open(path, write) ? 1 : 0;
}

int CIUtilBox::GetFileDataByLine(QString& line, CTextFile* file) {
  line.clear();
  if (!file || !file->ReadString(line)) return 0;
  // An empty line gives 0 just as the end of the file does, so GetFileAllDataByLine stops at the
  // first empty line and leaves the rest unread.
  return line.isEmpty() ? 0 : 1;
}

void CIUtilBox::GetFileAllDataByLine(QStringList* lines, CTextFile* file) {
  if (!lines) return;
  QString line;
  while (GetFileDataByLine(line, file)) lines->append(line);
}

int CIUtilBox::OpenAndGetAllFileData(const QString& path, QStringList* lines) {
  CTextFile file;
  if (!file.Open(path, false)) return 0;
  GetFileAllDataByLine(lines, &file);
  return 1;
}

int CIUtilBox::SaveDataInFile(const QString& line, CTextFile* file) {
  if (!file) return 0;
  file->WriteString(line + "\n");
  return 1;
}

int CIUtilBox::SaveDataInFile(const QStringList* lines, CTextFile* file) {
  if (!file || !lines) return 0;
  for (const QString& line : *lines) file->WriteString(line + "\n");
  return 1;
}

int CIUtilBox::SaveAllDataAndOutputFile(const QString& path, const QStringList* lines) {
  CTextFile file;
  if (!file.Open(path, true)) return 0;
  if (lines) SaveDataInFile(lines, &file);
  // The result is that of Close, not of the single writes. A null `lines` writes nothing and can
  // still give 1.
  return file.Close() ? 1 : 0;
}

// --- Folders, files and strings ---------------------------------------------------

int CIUtilBox::CreateFolder(const QString& parent, const QString& name) {
  // Parent and name are joined without a separator: "data/" and "new" give "data/new", but "data"
  // and "new" give "datanew".
  return files_->CreateFolder(win::ResolvePath(parent + name)) ? 1 : 0;
}

int CIUtilBox::FindFlorderFileInfo(const QString& folder, QStringList* names) {
  QStringList found;
  if (!files_->ListFolders(win::ResolvePath(folder), found)) return 0;
  if (names) names->append(found);
  return 1;
}

int CIUtilBox::FindChooseFolder(const QString& folder, const QString& name) {
  QStringList names;
  // The result is not needed here: a folder that cannot be listed leaves `names` empty, so the
  // search below gives 0. In a listable folder "." and ".." are found too.
  FindFlorderFileInfo(folder, &names);
  return names.contains(name, Qt::CaseSensitive) ? 1 : 0;
}

// Without `subfolders` the folder itself goes, with all it holds. With it, the folder and the
// files directly in it stay and its sub-folders are removed by name length: "logs" (4) goes, "log"
// (3) stays. The sweep's 1 tells that the folder could be listed, not that each removal worked.
int CIUtilBox::DeleteFolder(const QString& path, bool subfolders) {
  // Names of up to this many characters are kept by a sub-folder sweep ("."
  // and ".." among them).
  constexpr int kKeptNameLength = 3;
  const QString native = win::ResolvePath(path);
  if (!subfolders) return files_->RemoveToTrash(native) ? 1 : 0;
  QStringList names;
  if (!files_->ListFolders(native, names)) return 0;
  for (const QString& name : names) {
    if (name.size() > kKeptNameLength) files_->RemoveToTrash(win::JoinPath(native, name));
  }
  return 1;
}

void CIUtilBox::SetDeleteToTrash(bool on) { files_->SetUseTrash(on); }

int CIUtilBox::DeleteFileInFolder(const QString& folder) {
  return files_->DeleteFiles(win::ResolvePath(folder)) ? 1 : 0;
}

int CIUtilBox::RenameFolder(const QString& oldPath, const QString& newPath) {
  return files_->Move(win::ResolvePath(oldPath), win::ResolvePath(newPath)) ? 1 : 0;
}

int CIUtilBox::CopyFolder(const QString& from, const QString& to) {
  return files_->CopyTree(win::ResolvePath(from), win::ResolvePath(to)) ? 1 : 0;
}

int CIUtilBox::CopySelectFileAndStick(const QString& from, const QString& to) {
  return files_->CopyFileOver(win::ResolvePath(from), win::ResolvePath(to)) ? 1 : 0;
}

void CIUtilBox::CopyStringArray(QStringList* to, const QStringList* from) {
  if (to && from) to->append(*from);
}

int CIUtilBox::TrunHexStringToDevNum(const QString& text) {
  QString t = text;
  if (t.startsWith("0x") || t.startsWith("0X")) t.remove(0, 2);
  const QByteArray bytes = win::UnicodeToAnsi(t);
  // Reading stops at the first character that is not a hex digit, and text without digits gives 0:
  // "0x1F" gives 31. The value is read in 64 bits and then clamped, so "FFFFFFFF" (4294967295)
  // gives INT_MAX instead of wrapping to -1.
  const long long v = std::strtoll(bytes.constData(), nullptr, kHexBase);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

namespace {

std::mutex g_probeMutex;
std::function<bool()> g_workbookProbe;
int g_hasWorkbooks = 0;  // 0 not yet known, 1 present, 2 absent

}  // namespace

void CIUtilBox::SetWorkbookProbe(std::function<bool()> probe) {
  std::lock_guard<std::mutex> lock(g_probeMutex);
  g_workbookProbe = std::move(probe);
  // Forgets the answer of the former probe, so the next CheckHasExcel asks the new one.
  g_hasWorkbooks = 0;
}

int CIUtilBox::CheckHasExcel() {
  std::lock_guard<std::mutex> lock(g_probeMutex);
  // The probe's answer is kept until another probe is set. It runs with g_probeMutex held, so it
  // must not call CheckHasExcel or SetWorkbookProbe itself. While no probe is set the state stays
  // 0, and one set later is still asked.
  if (g_hasWorkbooks == 0 && g_workbookProbe) g_hasWorkbooks = g_workbookProbe() ? 1 : 2;
  return g_hasWorkbooks == 1 ? 1 : 0;
}

// --- AES-192 file encryption --------------------------------------------------------

CEncrypt* CIUtilBox::Encryptor() {
  // Made on first use and owned by this object. CEncrypt holds no data of its own, so one instance
  // serves different files and keys.
  if (!encrypt_) encrypt_ = std::make_unique<CEncrypt>();
  return encrypt_.get();
}

int CIUtilBox::EncryptStrToFileAES(const QString& plaintext, const QString& path, const QString& key) {
  return Encryptor()->EncryptStrToFile(plaintext, path, key);
}

int CIUtilBox::DecryptFileToStrAES(const QString& path, QString& out, const QString& key) {
  // ShowMessage serves as the damage notice, so a file whose length is not a multiple of 16 is
  // reported to the message handler, or to the log when there is none.
  return Encryptor()->DecryptFileToStr(path, out, key, &CIUtilBox::ShowMessage);
}

int CIUtilBox::EncryptFileAES(const QString& inPath, const QString& outPath, const QString& key) {
  return Encryptor()->EncryptFile(inPath, outPath, key);
}

int CIUtilBox::DecryptFileAES(const QString& inPath, const QString& outPath, const QString& key) {
  return Encryptor()->DecryptFile(inPath, outPath, key, &CIUtilBox::ShowMessage);
}

// --- Text tables -----------------------------------------------------------------------

int CIUtilBox::AnalyzeAllString(const QString& path, std::vector<tagTxtFileLine>& lines) {
  return CFileTxtAnalyze().ReadTable(path, lines) ? 1 : 0;
}

int CIUtilBox::AnalyzeLineArray(const QString& path, QStringList& lines) {
  CFileTxtAnalyze().ReadLines(path, lines);
  // The 0 is fixed and carries no result: a refused file shows only in that `lines` has not grown,
  // which an empty table looks like too.
  return 0;
}

int CIUtilBox::AnalyzeLineString(const QString& line, QStringList& pieces, QChar separator) {
  CFileTxtAnalyze().SplitLine(line, pieces, separator);
  return 0;
}

// CIUtilBox: the process-wide utility object (CSingleton<CIUtilBox>::Instance):
// the serial-port list, text files read and written line by line, folder and
// file operations, text-table analysis, and the AES-192 file encryption of
// the user store and the rights files.
//
// Paths may be written the workbench's way: backslashes separate components
// and ".\" at the start is the program folder (win::ResolvePath). Folders are
// joined by plain concatenation where an operation says so.
//
// Text files hold their characters in the Chinese ANSI code page (GBK) with
// CRLF line ends (see CTextFile, which also reads UTF-8 files). Every write
// replaces its file atomically: a failure leaves the old file.
//
// Results follow the workbench's convention: int 1 success, 0 failure.
// Called from the user-interface thread; no operation takes a lock except
// the message handler's.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "utilbox/textfile.h"
#include "win/singleton.h"

// One analysed line of a text table: its fields in order.
struct tagTxtFileLine {
  QStringList fields;
};

class CEncrypt;
class CFileOperate;
class CComPortScan;

class CIUtilBox {
 public:
  // The pass phrase of the enciphered user store and rights files when the
  // setting does not give one.
  static const char* const kDefaultStorePassPhrase;
  // Port listed when the system offers none.
  static const char* const kFallbackPort;

  CIUtilBox();
  ~CIUtilBox();
  CIUtilBox(const CIUtilBox&) = delete;
  CIUtilBox& operator=(const CIUtilBox&) = delete;

  // --- Settings and notices ------------------------------------------------

  // The pass phrase of the enciphered store files: [Store] PassPhrase= of
  // config/Security.ini in the program folder, else kDefaultStorePassPhrase.
  static QString GetStorePassPhrase();

  // Where texts meant for a message box go ("The file may be damaged or
  // encrypted without AES!"). The shell installs its message-box service;
  // until then (and with an empty handler) the text goes to the log.
  using MessageHandler = std::function<void(const QString&)>;
  static void SetMessageHandler(MessageHandler handler);

  // --- Serial ports ----------------------------------------------------------

  // refresh: the port list is read again (GetCOMPortList) and every port is
  // appended to `out` (not emptied first); 1 when the list holds a port.
  // No refresh: `out` null gives 1 when the list is not empty; an empty list
  // gives 0 and leaves `out` alone; otherwise `out` is replaced by the list.
  int FindEnableComm(QStringList* out, bool refresh);
  // Appends the present ports ("COM3" ...; see CComPortScan); "COM1" when
  // there is none. Always 1.
  int GetCOMPortList(QStringList* out);
  // Where the port scan looks for the kernel's tty class and device nodes
  // (tests); empty texts restore /sys/class/tty and /dev.
  void SetSerialPortRoots(const QString& sysTtyFolder, const QString& devFolder);

  // --- Text files ------------------------------------------------------------

  // Opens `file` for writing (content replaced when it is closed) or reading.
  int OpenSelectFile(bool write, const QString& path, CTextFile* file);
  // Reads one line: 1 when it is not empty; 0 for an empty line or the end.
  int GetFileDataByLine(QString& line, CTextFile* file);
  // Appends lines until the first empty line or the end.
  void GetFileAllDataByLine(QStringList* lines, CTextFile* file);
  // Opens, appends the lines as GetFileAllDataByLine and closes; 0 when the
  // file cannot be opened.
  int OpenAndGetAllFileData(const QString& path, QStringList* lines);
  // Writes the line (or every entry) followed by a line end.
  int SaveDataInFile(const QString& line, CTextFile* file);
  int SaveDataInFile(const QStringList* lines, CTextFile* file);
  // Replaces the file by the entries, one per line; 0 when it cannot be written.
  int SaveAllDataAndOutputFile(const QString& path, const QStringList* lines);

  // --- Folders, files and strings -------------------------------------------

  // Creates the folder parent + name (plain concatenation); 1 when it was
  // created now, 0 when it exists already or cannot be created.
  int CreateFolder(const QString& parent, const QString& name);
  // Appends ".", ".." and every sub-folder name of `folder`; 1 when it could
  // be listed.
  int FindFlorderFileInfo(const QString& folder, QStringList* names);
  // 1 when `folder` has a sub-folder `name` (case-sensitive).
  int FindChooseFolder(const QString& folder, const QString& name);
  // subfolders: every sub-folder whose name is longer than three characters
  // goes to the trash; 1 when the folder could be listed. Otherwise the
  // folder itself goes to the trash (deleted for good when its file system
  // has none); 1 on success.
  int DeleteFolder(const QString& path, bool subfolders);
  // Whether DeleteFolder may use the trash (default true); false deletes for
  // good (tests, unattended tools).
  void SetDeleteToTrash(bool on);
  // Deletes every file directly in `folder`; 0 at the first that cannot be.
  int DeleteFileInFolder(const QString& folder);
  // Moves a folder (or file); 1 when it was moved.
  int RenameFolder(const QString& oldPath, const QString& newPath);
  // Copies a folder tree, overwriting files: 1 when the files directly in
  // `from` were copied (at least one) and no copy in the tree failed. A
  // target inside the source is refused; linked folders are not followed.
  int CopyFolder(const QString& from, const QString& to);
  // Copies one file over an existing target; 1 on success.
  int CopySelectFileAndStick(const QString& from, const QString& to);
  void CopyStringArray(QStringList* to, const QStringList* from);
  // A hexadecimal text ("0x1F", "1f", " -A") as a number; 0 when it has no
  // digit. Values beyond 32 bits are clamped.
  int TrunHexStringToDevNum(const QString& text);
  // 1 when the office back-end can write workbooks, else 0. The back-end is a
  // windowed library this one does not link: the program that has it tells
  // how to ask (SetWorkbookProbe). The answer is worked out once per process;
  // without a probe nothing can write workbooks and 0 is answered (not kept,
  // so that a probe installed later is still asked).
  int CheckHasExcel();
  // How CheckHasExcel asks the office back-end (the workbench installs it at
  // its start); null forgets the probe and the answer.
  static void SetWorkbookProbe(std::function<bool()> probe);

  // --- AES-192 file encryption (see utilbox/encrypt.h for the form) ---------

  int EncryptStrToFileAES(const QString& plaintext, const QString& path, const QString& key);
  int DecryptFileToStrAES(const QString& path, QString& out, const QString& key);
  int EncryptFileAES(const QString& inPath, const QString& outPath, const QString& key);
  int DecryptFileAES(const QString& inPath, const QString& outPath, const QString& key);

  // --- Text tables -------------------------------------------------------------

  // Appends one tagTxtFileLine per line (up to the first empty line), fields
  // split at blanks; 1 when the file could be opened.
  int AnalyzeAllString(const QString& path, std::vector<tagTxtFileLine>& lines);
  // Appends the lines (up to the first empty line). Always 0.
  int AnalyzeLineArray(const QString& path, QStringList& lines);
  // Appends the non-empty pieces of `line` between separators. Always 0.
  int AnalyzeLineString(const QString& line, QStringList& pieces, QChar separator);

 private:
  CEncrypt* Encryptor();
  static void ShowMessage(const QString& text);

  QStringList ports_;
  std::unique_ptr<CComPortScan> portScan_;
  std::unique_ptr<CFileOperate> files_;
  std::unique_ptr<CEncrypt> encrypt_;  // made on the first encryption call
};

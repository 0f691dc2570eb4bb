// CFuncListFile: the parameter list's exchange files.
//
// Export of one module (or of an integration device) into a CSV or workbook
// file chosen in a save dialog, export of every module into one file each in
// a chosen folder, and import of a CSV, workbook or text file whose values
// become the codes' pending (amend) values. The file layouts belong to
// CMSExcelHelper; the text format (integration devices) is read here:
//
//   <line 1: first token contains the model detail text>
//   H0200 100          two blank-separated tokens: code without its dash, value as shown
//   ...                other token counts are skipped; the first empty line ends the file
//
// Saves go through the helper's atomic writes: an existing file is replaced
// only when the new one is complete, and "saved" (text 176) is told only
// after every write succeeded. File names made from module names are made
// safe (SafeFileName). Imported values are range-checked before they become
// pending values; values out of range are refused and named.
//
// The dialogs are behind IExchangeDialogs so that tests can answer them.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "sheetbridge/devicerwinfo.h"
#include "sheetbridge/msexcelhelper.h"
#include "utilbox/iutilbox.h"

class CParamListModel;
class CFunCode;

class IExchangeDialogs {
 public:
  virtual ~IExchangeDialogs() = default;
  // The chosen path ("" when cancelled); *excelChosen tells the file type chosen.
  virtual QString SaveFile(const QString& title, const QString& folder, const QString& proposed,
                           const QStringList& filters, bool* excelChosen) = 0;
  virtual QString OpenFile(const QString& title, const QString& folder, const QStringList& filters) = 0;
  virtual QString BrowseFolder(const QString& title, const QString& initial) = 0;
};

class CFuncListFile {
 public:
  using ValueMap = std::map<QString, QString>;

  explicit CFuncListFile(CParamListModel* model);
  ~CFuncListFile();

  int ExportModule();
  int ExportAllModules();
  int ImportFile();
  int ImportExcel(const QString& path);
  int ImportCsv(const QString& path);
  int ImportText(const QString& path);
  int ParseTextLines(int module, const std::vector<tagTxtFileLine>& lines);
  // Applies the values in range; returns the number of codes refused for their range.
  int ApplyImportedValues(int module, const ValueMap& values);
  // The command registers the last import found in its file and left out.
  const QStringList& LeftOutCommands() const { return leftOut_; }
  int WriteExcel(const QString& path);

  // 0 when the name holds a character a file name may not hold.
  static int CheckFileName(const QString& name);
  // A name from the project made usable as a file name: forbidden
  // characters and control characters become '_', and no ".." stays.
  static QString SafeFileName(const QString& name);
  // "H0200" -> "H02-00".
  static QString NumberFromToken(const QString& token);
  // Whether the display text lies in the code's range (hexadecimal codes read
  // their text as hexadecimal with or without "0x").
  static bool ValueInRange(const CFunCode& code, const QString& text);
  // Whether a file's value text is the value the code holds now: taking it
  // changes nothing, so it is never refused (a value the drive holds may lie
  // outside limits that other codes set, as a default below them does).
  static bool HoldsValue(const CFunCode& code, const QString& text);
  // Asks before an existing file is replaced; 1 when the path may be written.
  int PrepareTargetFile(const QString& path);

  void SetDialogs(std::unique_ptr<IExchangeDialogs> dialogs);
  const _DeviceRWInfo& ExchangeRecord() const { return record_; }

 private:
  int WriteModuleFile(const QString& path, const QString& extension, int module);
  int ReadInto(const QString& path, bool excel, ValueMap& values);
  IExchangeDialogs* Dialogs();
  QStringList Filters(bool withText) const;

  CParamListModel* model_;
  _DeviceRWInfo record_;
  CMSExcelHelper excel_;
  std::unique_ptr<IExchangeDialogs> dialogs_;
  QStringList leftOut_;  // command registers of the last import's file
};

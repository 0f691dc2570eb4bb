// CMSExcelHelper: exchanges a device's parameter set with spreadsheet
// workbooks and CSV files, and cam point tables with workbooks.
//
// Workbooks are Office Open XML files written through the office back-end
// (platform/office); a name chosen with ".xls" is written as ".xlsx" (same
// base name), and reading takes .xlsx, legacy .xls and CSV files alike. Every
// public operation is self-contained: it opens or creates one workbook in
// memory, works on it and ends the session before it returns. Failures are
// told to the user with language texts and returned as negative results (or
// 0 for the cam operations); a failed save leaves the old file as it was.
//
// Reads add entries (code number -> value text) to the caller's map with
// insert semantics: a number already present keeps its value. A refused file
// adds nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "defstore/devicerecords.h"
#include "sheetbridge/devicerwinfo.h"

class CFunCode;
namespace office {
struct Workbook;
}

class CMSExcelHelper {
 public:
  CMSExcelHelper();
  ~CMSExcelHelper();
  CMSExcelHelper(const CMSExcelHelper&) = delete;
  CMSExcelHelper& operator=(const CMSExcelHelper&) = delete;

  // 1 when workbooks can be written and read in this process (asked once).
  static int CheckHasExcel();

  // ---- parameter workbooks --------------------------------------------------
  // 0 written; -1 not written (text 170 shown).
  int WriteIntegrationDataToExcel(const _DeviceRWInfo& info, const _DeviceModel& model,
                                  const std::vector<CFunCode*>* codes, bool all);
  int WriteCascadeDataToExcel(const _DeviceRWInfo& info, const _DeviceModel& model,
                              const std::vector<std::vector<CFunCode*>*>* modules, bool all);
  // Several modules of one device in one workbook, a sheet each in the order
  // given, each laid out as WriteCascadeDataToExcel lays out its module's.
  // 0 written; -1 not written (text 170 shown) or no module given.
  struct tagModuleSheet {
    _DeviceRWInfo info;  // device and module name of the sheet's head
    _DeviceModel model;
    const std::vector<CFunCode*>* codes = nullptr;
  };
  int WriteCascadeModulesToExcel(const QString& file, const std::vector<tagModuleSheet>& modules, bool all);
  // 0 values added; -1 file refused or reading declined; -2 no workbook back-end (text 140).
  int ReadIntegrationDataFromExcel(const QString& file, const _DeviceModel& model, std::map<QString, QString>& values);
  int ReadCascadeDataFromExcel(const _DeviceRWInfo& info, const _DeviceModel& model,
                               std::map<QString, QString>& values);
  // A set of workbooks saved together: while `time` is not empty every
  // parameter workbook written takes it as its time cell (B2), so that the
  // set can be told from workbooks of other saves; empty: each write its own moment.
  void SetExportTime(const QString& time) { exportTime_ = time; }
  // The time cell (B2) of the last parameter workbook read whole.
  const QString& LastReadTime() const { return lastReadTime_; }

  // ---- parameter CSV files --------------------------------------------------
  // 0 written; -1 not written (text 170 shown).
  int WriteIntegrationDataToCSV(const QString& file, const QString& deviceName, const _DeviceModel& model,
                                const std::vector<CFunCode*>* codes);
  int WriteCascadeDataToCSV(const _DeviceRWInfo& info, const _DeviceModel& model, const std::vector<CFunCode*>* codes);
  // 0 values added; -1 file refused or reading declined.
  int ReadIntegrationDataFromCSV(const QString& file, const _DeviceModel& model, std::map<QString, QString>& values);
  int ReadCascadeDataFromCSV(const _DeviceRWInfo& info, const _DeviceModel& model, std::map<QString, QString>& values);

  // ---- cam tables -----------------------------------------------------------
  // 1 read; 0 not read. Columns A and B of the first sheet, one entry per used row.
  int ReadEcamFromCSV(const QString& file, std::vector<QString>& first, std::vector<QString>& second);
  // 1 written (or nothing to write); 0 not written. Pairs of texts go to rows
  // 1, 2, ... columns A and B of the named sheet.
  int WriteEcamToCSV(const QString& file, const QString& sheetName, std::vector<QString>& texts);

 private:
  friend struct ExcelSessionAccess;  // the tests' view of the session

  // ---- the workbook session ---------------------------------------------------
  // 1 open; 0 no workbook back-end; -1 the file cannot be read (missing,
  // damaged or not a workbook).
  int OpenWorkbook(const QString& path);
  // 1 created (in memory, saved by SaveAndQuit); 0 no back-end or the file
  // cannot be created there.
  int CreateWorkbook(const QString& path);
  // 0 saved; -1 the save failed (the old file is left as it was).
  int SaveAndQuit();
  void QuitWithoutSaving();
  int FindOrAddSheet(const QString& name);
  int SetCellText(int sheet, int column, int row, const QString& text);
  int SetRowTexts(int sheet, int row, const std::vector<QString>& texts);
  int MarkRowRed(int sheet, int row);
  int GetCellText(const QString& sheetName, int column, int row, QString& out);
  int GetColumnTexts(const QString& sheetName, int firstRow, int column, std::vector<QString>& out);
  int GetFirstSheetColumn(int column, std::vector<QString>& out);
  int FindSheet(const QString& name);

  // ---- the parameter table ------------------------------------------------------
  void WriteFunCodeToExcel(int sheet, const std::vector<CFunCode*>* codes, bool all);
  int WriteDataToExcel(const QString& file, const _DeviceModel& model, const std::vector<CFunCode*>* codes, bool all,
                       bool cascade, const _DeviceRWInfo& info);
  void WriteModuleSheet(int sheet, const _DeviceModel& model, const std::vector<CFunCode*>* codes, bool all,
                        bool cascade, const _DeviceRWInfo& info);
  int ReadCodeColumns(const QString& sheetName, std::map<QString, QString>& values);
  QString CellText(const QString& sheetName, int column, int row);
  // Opens the file and checks the maker's mark in `sheetName`, or, when that
  // sheet lacks it, in each of `otherSheets` in turn (the sheet taken goes
  // to `chosen`): 0 go on; -1 or -2 the result (told, session ended).
  int BeginParameterRead(const QString& file, const QString& sheetName, const QStringList& otherSheets = {},
                         QString* chosen = nullptr);
  // The version question, then the codes into the map; the session ends.
  int EndParameterRead(const QString& sheetName, const QString& fileVersion, const _DeviceModel& model,
                       std::map<QString, QString>& values);
  int RefuseRead(int text);  // tells the text, ends the session, -1

  // ---- CSV ----------------------------------------------------------------
  using CsvLine = QStringList;
  int WriteIntegrationDeviceInfo2CSV(const QString& file, const std::vector<CsvLine>& header,
                                     const std::vector<CsvLine>& codes);
  int WriteCascadeDeviceInfo2CSV(const QString& file, int moduleIndex, const std::vector<CsvLine>& header,
                                 const std::vector<CsvLine>& codes);
  // 0 read; -1 the file cannot be read or has fewer than `headerLines` + 1
  // lines; kCsvTooLarge when it holds more than a parameter file can (bytes,
  // a line's length or cells, lines): it is then not split, and the lists stay empty.
  static constexpr int kCsvTooLarge = -3;
  int ReadDeviceInfoFromCSV(const QString& file, int headerLines, std::vector<CsvLine>& header,
                            std::vector<CsvLine>& codes);
  static int GetStringArrayFromString(const QString& line, CsvLine* cells);

  QString exportTime_;
  QString lastReadTime_;
  std::unique_ptr<office::Workbook> book_;
  QString filePath_;
  QStringList sheetNames_;
  bool bound_ = false;
  bool created_ = false;  // the bound workbook was made by CreateWorkbook (it has the new workbook's sheet)
};

// Files of the office back-end: reading workbooks (.xlsx over libzip and
// pugixml, legacy .xls through FreeXL, CSV text), writing .xlsx through
// libxlsxwriter, the parts of a zip package, and atomic saves.
//
// Every save writes a temporary file beside the target and renames it over
// the target only when the whole file was written, so a failed save leaves
// the old file as it was and never a half-written one.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "office/workbook.h"

namespace office {

// Largest part of a zip package that is unpacked (a guard against packages
// that announce or inflate to absurd sizes).
constexpr qint64 kMaxZipPartBytes = 256LL * 1024 * 1024;

enum class WorkbookFormat { Unknown, Xlsx, Xls, Csv };

// The format of a file, from its first bytes (zip, OLE compound document)
// and, for text, its extension (".csv", ".txt").
WorkbookFormat SniffWorkbookFormat(const QString& path);

// Loads every sheet of an .xlsx, .xls or CSV file, chosen by its content.
// False (with a reason in `error`) when the file is missing, unreadable,
// damaged or of another kind; `out` is then left empty.
bool ReadWorkbookFile(const QString& path, Workbook* out, QString* error);
bool ReadXlsxFile(const QString& path, Workbook* out, QString* error);
bool ReadXlsFile(const QString& path, Workbook* out, QString* error);
// CSV: cells separated by commas (double quotes group a cell), lines by
// CR LF or LF, blanks and tabs around a cell dropped; UTF-8 or the ANSI code
// page. One sheet, named after the file's base name.
bool ReadCsvWorkbookFile(const QString& path, Workbook* out, QString* error);

// Saves the workbook as an Office Open XML workbook: sheets in order, numbers
// as numbers, texts as texts, red rows with a red font in columns A to Z.
bool WriteXlsxFile(const QString& path, const Workbook& book, QString* error);
// Saves the first sheet as CSV in the ANSI code page (cells quoted when they
// hold a comma, a quote or a line break).
bool WriteCsvWorkbookFile(const QString& path, const Workbook& book, QString* error);
// Saves by the path's extension: ".csv" as CSV, anything else as .xlsx.
bool WriteWorkbookFile(const QString& path, const Workbook& book, QString* error);

// The path a workbook chosen as `chosen` is written to: ".xlsx" and ".csv"
// stay, ".xls" becomes ".xlsx", any other name gets ".xlsx" appended.
QString WorkbookPathFor(const QString& chosen);
// The path a document chosen as `chosen` is written to: ".docx" stays,
// ".doc" becomes ".docx", any other name gets ".docx" appended.
QString DocumentPathFor(const QString& chosen);
// For reading: `path` when it exists, else the path it would have been
// written to (WorkbookPathFor) when that exists, else `path`.
QString ExistingWorkbookPath(const QString& path);

// True when a file can be created in the folder of `path` (a temporary file
// is made and removed); `error` says why not.
bool CanCreateFileAt(const QString& path, QString* error);
// Writes `bytes` to `path` atomically.
bool SaveBytesAtomically(const QString& path, const QByteArray& bytes, QString* error);
// A fresh temporary path beside `path` (same folder) for an atomic save.
QString TemporaryPathBeside(const QString& path);
// Renames `temporary` over `path`; removes `temporary` when that fails.
bool ReplaceWithTemporary(const QString& temporary, const QString& path, QString* error);

// One part of a zip package (an .xlsx or .docx), at most kMaxZipPartBytes.
bool ReadZipPart(const QString& zipPath, const QString& partName, QByteArray* out, QString* error);
// The names of every part of a zip package.
bool ListZipParts(const QString& zipPath, QStringList* out, QString* error);

// Whether the workbook back-end works in this process: a small workbook is
// written to a temporary folder and read back, once; the answer is kept.
bool WorkbookBackendAvailable();

}  // namespace office

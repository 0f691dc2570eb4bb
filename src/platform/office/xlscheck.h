// The structure of a legacy (.xls) workbook, checked before FreeXL reads it.
//
// FreeXL trusts what a file says of itself (name lengths of the compound
// file's directory, sector chains, record and string lengths, the code page)
// and reads past its buffers when a file lies. So a file is read here first,
// in memory, with every length checked against what holds it: the compound
// file's header and sector sizes, the FAT (through the DIFAT) and miniFAT
// chains, every directory entry, the Workbook stream's bounds, and the BIFF
// records of that stream (record lengths, BOF/EOF nesting, the sheets'
// offsets, the shared strings across their CONTINUE records, the strings of
// cells, formats and sheet names, cells inside their sheet's dimensions,
// cell formats that exist, and a code page FreeXL converts). Only a file
// that passes is handed to FreeXL.
#pragma once

#include <QByteArray>
#include <QString>

namespace office {

// Largest .xls file read (the whole file is held in memory while checked).
constexpr qint64 kMaxXlsFileBytes = 64LL * 1024 * 1024;

// Empty when the workbook's structure holds; else why not (English, for the
// reader's message after the file's name).
QString CheckXlsStructure(const QByteArray& file);

}  // namespace office

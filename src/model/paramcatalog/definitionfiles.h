// File names around a device's main definition file, and the oscilloscope
// application table "OscAppConfig.cfg".
//
// Paths are kept the way the device database writes them (backslashes or
// slashes); they are resolved when a file is opened.
#pragma once

#include <QString>
#include <vector>

#include "paramcatalog/paramrecords.h"

namespace definitionfiles {

// The definition path without the extension of its file name
// ("...\FunCodeInf.xml" -> "...\FunCodeInf"); suffixes are appended to it.
QString Base(const QString& definitionPath);

// "OscAppConfig.cfg" in the folder two levels above the definition file
// ("C:\A\B\FunCodeInf.xml" -> "C:\A\OscAppConfig.cfg").
QString OscAppConfigPath(const QString& definitionPath);

// Reads an oscilloscope application table into `out` (emptied first): a
// header line, then records of four whitespace-separated tokens (id, code
// number, register address, description with "\n" for line breaks). A missing
// file leaves the list empty; false only when the file exists and cannot be
// read. Files are UTF-8 or the ANSI code page (GBK).
bool ReadOscAppConfig(const QString& path, std::vector<tagOscAppConfig>& out);

}  // namespace definitionfiles

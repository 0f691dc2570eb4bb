// The data services' switches in config/LogConfig.ini of the program folder:
//
//   [Config]
//   SrvThreadFlg=1   1 (or missing): the real-time monitor thread may run;
//                    any other value keeps it paused for good
//   SimDataFlg=0     1: simulation (links are neither opened nor closed, and
//                    writes are logged as not sent)
//
// The file is read with the data services' own small scanner, not with the
// INI functions: a section matches when its name is a leading part of
// "Config", a key when it is a leading part of the key sought (no blanks are
// trimmed around the key), and the value is read as a decimal number after
// leading blanks. A missing file, section or key gives -1.
#pragma once

#include <QString>

// Path of the file: config/LogConfig.ini in the program folder.
QString LogConfigPath();
// The value of `key` in the [Config] section of `text` (the file's content),
// -1 when it is missing.
int ScanLogConfigValue(const QByteArray& text, const char* key);
// The value of `key` read from LogConfigPath(), -1 when it cannot be read.
int ReadLogConfigValue(const char* key);

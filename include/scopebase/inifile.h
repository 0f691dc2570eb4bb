// CIniFile: typed keys of an oscilloscope settings file (a private-profile
// INI file), as every oscilloscope reads and writes OscConfig.ini.
//
//   CIniFile ini;
//   ini.SetFileName(folder + "OscConfig.ini");   // creates an empty file when missing
//   int coef; ini.ReadInt("SAMP_COEF", "PARAM_SET", 3, &coef);
//
// Reading: a missing or empty key gives the default. Integers are hexadecimal
// after "0x"/"0X", else decimal with an optional sign; parsing stops at the
// first character that does not belong to the number (no digits: 0). Colours
// read the same way, unsigned. Floats are decimal ("2.5", "1e3"). Writes go
// through the platform's INI functions (atomic; a failure is ignored).
// Binding a file never changes its permissions (a read-only file is read as
// it is).
#pragma once

#include <QString>

#include "win/types.h"

class CIniFile {
 public:
  virtual ~CIniFile() = default;

  void SetFileName(const QString& path);
  const QString& FileName() const { return path_; }

  // Key "COLOR" of `section`; 1 when a value was read, else the default and 0.
  int ReadColor(int* out, const QString& section, int def) const;
  void WriteColor(const QString& section, DWORD colour) const;
  void ReadInt(const QString& key, const QString& section, int def, int* out) const;
  void WriteInt(const QString& key, const QString& section, int value) const;
  float ReadFloat(const QString& key, const QString& section, float def, float* out) const;
  void WriteFloat(const QString& key, const QString& section, float value) const;

  // The number parsers the readers use.
  static long long ParseInteger(const QString& text);
  static double ParseFloat(const QString& text);

 private:
  QString Read(const QString& key, const QString& section) const;
  QString path_;
};

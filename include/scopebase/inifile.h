// CIniFile: typed keys of an oscilloscope settings file (a private-profile
// INI file), as every oscilloscope reads and writes OscConfig.ini.
//
//   CIniFile ini;
//   ini.SetFileName(folder + "OscConfig.ini");   // reads never create it; the first write does
//   int coef; ini.ReadInt("SAMP_COEF", "PARAM_SET", 3, &coef);
//
// Reading: a missing or empty key gives the default. Integers are hexadecimal
// after "0x"/"0X", else decimal with an optional sign; parsing stops at the
// first character that does not belong to the number (no digits: 0). Colours
// read the same way, unsigned. Floats are decimal ("2.5", "1e3"). After
// TakeSnapshot the reads answer from one reading of the file (many keys, one
// reading) until the next write. Writes go through the
// platform's INI functions (atomic; a failure is ignored); between
// BeginWrites and CommitWrites they are collected and written as one set:
//
//   ini.BeginWrites();
//   ini.WriteInt("SAMP_COEF", "PARAM_SET", 3); ...
//   ini.CommitWrites();                         // all of them or none
// Binding a file never changes it nor its permissions (a read-only file is
// read as it is; a missing one reads as defaults and is not created).
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "win/profile.h"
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

  // Reads from now on answer from one reading of the file, taken now, until
  // a write or another file.
  void TakeSnapshot();
  // Collects the writes that follow until CommitWrites.
  void BeginWrites();
  // Writes the collected set in one replacement of the file; false (and the
  // file as it was) when it cannot be written.
  bool CommitWrites();

  // The number parsers the readers use.
  static long long ParseInteger(const QString& text);
  static double ParseFloat(const QString& text);

 private:
  QString Read(const QString& key, const QString& section) const;
  void Write(const QString& key, const QString& section, const QString& value) const;
  QString path_;
  mutable std::unique_ptr<CProfileSnapshot> snapshot_;  // the reading the reads answer from
  bool collecting_ = false;
  mutable std::vector<ProfileWrite> collected_;
};

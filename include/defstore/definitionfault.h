// The fault a definition file was last refused for: which file, at which
// line and why, so that whoever asked for the definitions can tell the user
// (the log line says the same). A file that is merely missing is no fault.
//
//   defstore::ClearDefinitionFault();
//   if (!LoadTheDefinitions()) {
//     const defstore::DefinitionFault f = defstore::LastDefinitionFault();
//     if (f.IsSet()) ... f.file, f.line, f.reason ...
//   }
//
// Kept per thread: the first fault since the last clear.
#pragma once

#include <QString>

namespace defstore {

struct DefinitionFault {
  QString file;
  int line = 0;    // 1-based; 0 when the fault has no line (a file too large)
  QString reason;  // as the log states it
  bool IsSet() const { return !file.isEmpty(); }
};

DefinitionFault LastDefinitionFault();
void ClearDefinitionFault();
// Records a fault unless one is recorded since the last clear.
void NoteDefinitionFault(const QString& file, int line, const QString& reason);

}  // namespace defstore

// SCOPE_DEVICE: what an oscilloscope window needs of its device, filled by
// the page that hosts the window (from the device database's accessor).
#pragma once

#include <QString>
#include <vector>

class CDataSrvBase;
class CFunCodeInterface;

// One module of a device built from modules, in the device's module order.
struct SCOPE_MODULE {
  int id = 0;                             // the module's id: the key of its data-service requests
  QString name;                           // its name in the project
  CFunCodeInterface* funCodes = nullptr;  // its parameter set (borrowed; null when it has none)
  QString kind;                           // its model record's module kind ("Rectifier" marks a rectifier)
};

struct SCOPE_DEVICE {
  QString name;                           // the device's name
  CDataSrvBase* dataSrv = nullptr;        // its data service (borrowed)
  CFunCodeInterface* funCodes = nullptr;  // its parameter set (borrowed)
  QString productLine;                    // the model record's texts
  QString series;
  QString model;
  QString dataFolder;                 // the device's data folder: settings and waveform files
  std::vector<SCOPE_MODULE> modules;  // a device of modules: its modules (empty for a single drive)
};

// A module of the device renamed in the project: every module named
// `oldName` takes `newName`.
inline void RenameScopeModule(SCOPE_DEVICE& device, const QString& newName, const QString& oldName) {
  for (SCOPE_MODULE& m : device.modules) {
    if (m.name == oldName) m.name = newName;
  }
}

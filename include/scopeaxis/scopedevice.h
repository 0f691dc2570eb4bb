// SCOPE_DEVICE: what an oscilloscope window needs of its device, filled by
// the page that hosts the window (from the device database's accessor).
#pragma once

#include <QString>

class CDataSrvBase;
class CFunCodeInterface;

struct SCOPE_DEVICE {
  QString name;                           // the device's name
  CDataSrvBase* dataSrv = nullptr;        // its data service (borrowed)
  CFunCodeInterface* funCodes = nullptr;  // its parameter set (borrowed)
  QString productLine;                    // the model record's texts
  QString series;
  QString model;
  QString dataFolder;  // the device's data folder: settings and waveform files
};

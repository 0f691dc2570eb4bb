// Which file and which device a parameter exchange is about.
#pragma once

#include <QString>

struct _DeviceRWInfo {
  QString strFilePath;    // the workbook or CSV file to write or read
  QString strDeviceName;  // the device's name in the project
  QString strDriveName;   // the module (drive) within a cascade device
  int nModuleIndex = 0;   // which per-module list a cascade workbook write uses (from 0)
};

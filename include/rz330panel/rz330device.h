// What an RZ330 page knows of its drive: the binding its facade fills from
// the device database (or a test hands in), and the periods its runs wait on.
#pragma once

#include <QString>

class CDataSrvBase;
class CFunCodeInterface;
class IGetDeviceInfo;

struct RZ330Device {
  QString name;
  IGetDeviceInfo* info = nullptr;         // the device's read accessor (borrowed)
  CFunCodeInterface* funCodes = nullptr;  // its parameter set, module 0 (borrowed)
  CDataSrvBase* dataSrv = nullptr;        // its data service, fetched again at every action
  QString model;                          // product-line text + model text (the motor files keep it)
  QString modelName;                      // the model text alone, as the drive information shows it
  QString version;                        // the model record's version text
  QString helpFile;                       // the device's help file (its fault pages lie beside it)
  // The data service (asked of the accessor at every call when there is one).
  CDataSrvBase* Service();
  // Fills the binding of `device` from the project's device database; false
  // when the database or the device's accessor is missing.
  bool Bind(const QString& device);
};

// The periods of the pages' runs (production values; tests shorten them).
struct RZ330_TIMINGS {
  unsigned requestMs = 1000;             // time-out of every read and write
  unsigned motorCheckTries = 3;          // reads of H00-00 before the check gives up
  unsigned commandSettleReadMs = 500;    // after H0D-04 := 2, before its wait
  unsigned commandSettleWriteMs = 1500;  // after H0D-04 := 1, before its wait
  unsigned commandPollMs = 800;          // between two reads of H0D-04
  unsigned commandPolls = 10;            // reads of H0D-04 before the wait fails
  unsigned initStepMs = 150;             // electrical-angle initialisation: one of 100 progress steps
  unsigned initPollMs = 1000;            // between its result reads
  unsigned initPolls = 5;
  unsigned correctStepMs = 70;  // encoder calibration: one of 99 progress steps
  unsigned uvSettleMs = 2000;   // UV balance: after each command
  unsigned finishPauseMs = 100;
};

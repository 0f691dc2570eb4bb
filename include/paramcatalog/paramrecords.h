// The plain records of the parameter model: the definition records DefStore
// fills (include/defstore/paramrecords.h) and the parameter set's own.
// Field order is part of the interface between deliverables: append, never
// reorder.
#pragma once

#include <QString>

#include "defstore/paramrecords.h"

class CFunCode;

// One line of "OscAppConfig.cfg".
struct tagOscAppConfig {
  int id = 0;
  QString name;  // number text of the parameter
  QString description;
  int code = 0;  // register address
};

// One PDO mapping entry of a parameter set.
struct _PeerFun {
  int selIndex = 0;  // kept by the mapping pages
  int word1 = 0;
  int word2 = 0;
  QString text;
  CFunCode* mapCode = nullptr;     // bare code (number 1, address 1), owned by the set
  CFunCode* secondCode = nullptr;  // bare code (number 2, address 2), owned by the set
  CFunCode* mapped = nullptr;      // the mapped parameter, kept by the mapping pages
};

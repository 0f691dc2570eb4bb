// tagUserInfo: a workbench user: name, password and right level (0 the
// lowest). The password is only ever an input (a login, a new user): records
// handed out never carry one.
#pragma once

#include <QString>

struct tagUserInfo {
  QString name;
  QString password;
  int level = -1;
};

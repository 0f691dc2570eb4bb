// Scratch codes for the parameter list's tests.
#pragma once

#include <QString>
#include <deque>
#include <vector>

#include "paramcatalog/funcode.h"

namespace paramtest {

// A decimal 16-bit code 0..1000 of group `group` ("H02"), default 0, current = amend = value.
inline CFunCode MakeCode(const QString& number, int value = 0, int changeAttr = 0, int access = 0) {
  CFunCode c;
  c.number = number;
  c.name = "Name " + number;
  c.groupNumber = number.left(number.indexOf('-'));
  c.groupName = "Group " + c.groupNumber;
  c.changeAttr = changeAttr;
  c.accessLevel = access;
  c.minimum = 0;
  c.maximum = 1000;
  c.defaultValue = 0;
  c.defaultText = "0";
  c.radixKind = 1;
  c.curValue = static_cast<unsigned>(value);
  c.amendValue = static_cast<unsigned>(value);
  return c;
}

// Codes that keep their addresses while the test adds more.
class CodeStore {
 public:
  CFunCode* Add(const CFunCode& c) {
    codes_.push_back(c);
    return &codes_.back();
  }
  CFunCode* Add(const QString& number, int value = 0, int changeAttr = 0, int access = 0) {
    return Add(MakeCode(number, value, changeAttr, access));
  }

 private:
  std::deque<CFunCode> codes_;
};

}  // namespace paramtest

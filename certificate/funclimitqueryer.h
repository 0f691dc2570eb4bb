// IFuncLimitQueryer: the reader of a node's rights text (the XML inside
// "FuncLimit.xml" once it is deciphered): one record per function entry,
// found by the entry's key, giving the entry's two state values.
#pragma once

#include <QString>
#include <vector>

// One rights record: seven 32-bit values.
struct tagFuncLimitInfo {
  int keyLow = 0;       // the function entry's key, low word
  int keyHigh = 0;      // the function entry's key, high word
  int param1 = 0;       // three values kept for the entry's owner; not read by the project core
  int param2 = 0;
  int param3 = 0;
  int stateValue1 = 0;  // the entry's first state value
  int stateValue2 = 0;  // the entry's second state value
};

class IFuncLimitQueryer {
 public:
  virtual ~IFuncLimitQueryer() = default;
  // Loads a rights text; 0 (and nothing loaded) when it is not valid.
  virtual int LoadFromText(const QString& text) = 0;
  // Replaces `list` by the records in text order; 0 while nothing is loaded.
  virtual int GetLimitList(std::vector<tagFuncLimitInfo>* list) const = 0;
};

// IFuncLimitQueryer: the reader of a node's rights text (the XML inside
// "FuncLimit.xml" once it is deciphered), made by
// IQueryerCreater::CreateFuncLimitQueryer: one record per function entry,
// found by the entry's key, giving the entry's two state values (schema:
// platform/defstore/SCHEMA.md, "Rights file").
#pragma once

#include <QString>
#include <vector>

#include "defstore/queryercreater.h"

// One rights record: seven 32-bit values.
struct tagFuncLimitInfo {
  int keyLow = 0;   // the function entry's key, low word
  int keyHigh = 0;  // the function entry's key, high word
  int param1 = 0;   // three values kept for the entry's owner; the project load does not read them
  int param2 = 0;
  int param3 = 0;
  int stateValue1 = 0;  // the entry's first state value
  int stateValue2 = 0;  // the entry's second state value
};

class IFuncLimitQueryer : public IQueryer {
 public:
  QueryerKind Kind() const override { return QueryerKind::Rights; }

  // Loads a rights text; 0 (and nothing loaded) when it is not valid.
  virtual int LoadFromText(const QString& text) = 0;
  // Replaces `list` by the records in text order; 0 while nothing is loaded.
  virtual int GetLimitList(std::vector<tagFuncLimitInfo>* list) const = 0;
};

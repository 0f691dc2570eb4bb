// CFuncLimitQueryerXml: a rights text as XML (SCHEMA.md, section "Rights file"):
//
//   <FuncLimit version="1">
//     <Limit keyLow="3" keyHigh="0" param1="0" param2="0" param3="0" state1="2" state2="0"/>
//   </FuncLimit>
//
// keyLow and keyHigh are required, the other values default to 0; numbers
// are decimal or 0x hexadecimal, 32-bit signed. An unknown attribute is
// logged and passed over; a text with any fault (not well-formed, another
// element, a missing key, a bad number) is logged with its place and not
// loaded.
#pragma once

#include <vector>

#include "defstore/funclimitqueryer.h"

namespace defstore {

class CFuncLimitQueryerXml : public IFuncLimitQueryer {
 public:
  static constexpr int kMaxRecords = 65536;

  int LoadFromText(const QString& text) override;
  int GetLimitList(std::vector<tagFuncLimitInfo>* list) const override;

 private:
  bool loaded_ = false;
  std::vector<tagFuncLimitInfo> records_;
};

}  // namespace defstore

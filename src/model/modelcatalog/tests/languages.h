// The installed languages handed to the parameter model, as the project code
// does at start-up (index 0 Chinese, index 1 English).
#pragma once

#include "paramcatalog/funcodeinterface.h"
#include "textbank/lanservices.h"

namespace testlanguages {

constexpr int kChinese = 0;
constexpr int kEnglish = 1;

inline void Install() {
  CFunCodeInterface::SetLanInfoForFCode(CSingleton<ISysLanServices>::Instance()->GetLanguageList());
}

}  // namespace testlanguages

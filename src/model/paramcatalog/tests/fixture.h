// A definition written into a scratch folder for one test: the main file, an
// (empty unless given) English language file and any suffix files, loaded
// through a CFunCodeInterface.
#pragma once

#include <QTemporaryDir>
#include <vector>

#include "paramcatalog/funcodeinterface.h"
#include "testsupport.h"

namespace testsupport {

// The language table of the tests: index 0 Chinese, index 1 English.
inline void InstallLanguages() {
  std::vector<tagLanInfo> table(2);
  table[0].fileName = "LanChs.xml";
  table[0].name = "Chinese";
  table[1].fileName = "LanEng.xml";
  table[1].name = "English";
  table[1].flag = 1;
  table[1].id = 1;
  CFunCodeInterface::SetLanInfoForFCode(&table);
}
constexpr int kChinese = 0;
constexpr int kEnglish = 1;

class DefinitionFixture {
 public:
  // Codes go inside <FunCodeInf>...</FunCodeInf>.
  explicit DefinitionFixture(const char* groups, const char* englishTexts = "") {
    InstallLanguages();
    Write("FunCodeInf.xml", QByteArray("<FunCodeInf>") + groups + "</FunCodeInf>");
    Write("FunCodeInf_LanEng.xml", QByteArray("<FunCodeText>") + englishTexts + "</FunCodeText>");
  }
  // A further file beside the main file ("_SPECIAL.xml" -> FunCodeInf_SPECIAL.xml).
  void Suffix(const char* suffix, const QByteArray& content) { Write(QString("FunCodeInf") + suffix, content); }
  void Write(const QString& name, const QByteArray& content) { WriteFile(Folder() + name, content); }

  QString Folder() const { return dir_.path() + "/node/FuncCodeInf 1.0/"; }
  QString MainFile() const { return Folder() + "FunCodeInf.xml"; }
  QString NodeFolder() const { return dir_.path() + "/node/"; }

  // Loads the definition into `set` in English with the family key given.
  int Load(CFunCodeInterface& set, const char* family = "Servo", int language = kEnglish) const {
    return set.InitFunCode(MainFile(), family, "", 1, language, FCLimitAll);
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace testsupport

#include "drivesim/definitionloader.h"

#include <QFileInfo>
#include <algorithm>

#include "paramcatalog/funcodeinterface.h"
#include "textbank/lanservices.h"

namespace drivesim {
namespace {
constexpr int kChangeReadOnly = 2;  // CFunCode::changeAttr of a code the drive never lets change

// The parameter set loads only with a language. When the process has no
// language table yet (the drive runs alone), the installed languages give it.
int LanguageForLoading() {
  if (CFunCodeInterface::GetLanInfoForFCode().empty()) {
    ISysLanServices languages;
    const std::vector<tagLanInfo>* installed = languages.GetLanguageList();
    if (installed && !installed->empty()) CFunCodeInterface::SetLanInfoForFCode(installed);
    return languages.GetCurLanguage();
  }
  return 0;
}

}  // namespace

CDefinitionModelLoader::CDefinitionModelLoader(QString definitionFile, QString familyKey)
    : file_(std::move(definitionFile)), family_(std::move(familyKey)) {}

bool CDefinitionModelLoader::Load(CRegisterModel& model, QString* error) {
  model.Clear();
  skipped_ = 0;
  if (!QFileInfo(file_).isFile()) {
    if (error) *error = QStringLiteral("no definition file %1").arg(file_);
    return false;
  }
  CFunCodeInterface set;
  if (!set.InitFunCode(file_, family_, QString(), 1, LanguageForLoading(), FCLimitAll) || set.GetFunCodeCount() == 0) {
    if (error) *error = QStringLiteral("cannot load the definitions in %1").arg(file_);
    return false;
  }
  for (unsigned i = 0; i < set.GetFunCodeCount(); ++i) {
    const CFunCode* c = set.GetFunCodePtrByIndex(static_cast<int>(i));
    if (!c || c->regAddr > 0xFFFF) {
      ++skipped_;
      continue;
    }
    tagSimCode code;
    code.name = c->number;
    code.address = static_cast<WORD>(c->regAddr);
    code.width = c->width == 32 ? 32 : 16;
    code.isSigned = c->signedFlag != 0;
    code.minimum = std::min(c->minimum, c->maximum);
    code.maximum = std::max(c->minimum, c->maximum);
    code.value = c->defaultValue;
    code.writable = c->changeAttr != kChangeReadOnly;
    if (!model.AddCode(code, nullptr)) ++skipped_;  // a register another code holds
  }
  if (model.CodeCount() == 0) {
    if (error) *error = QStringLiteral("no usable codes in %1").arg(file_);
    return false;
  }
  return true;
}

}  // namespace drivesim

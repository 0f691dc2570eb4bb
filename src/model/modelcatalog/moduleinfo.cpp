/*
 * Builds a module's definition paths from its model texts. The texts are checked first, then
 * joined under the root, and the resulting folder must still lie inside that root.
 */
#include "moduleinfo.h"

#include "nodepaths.h"

bool CModuleInfo::BuildPaths(const QString& rootText) {
  const QString root = nodepaths::RootFolder(rootText);
  const _DeviceModel& m = Model();
  const bool safe = !root.isEmpty() && CheckParts({{"equipment text", m.strEquipment, false},
                                                   {"module type text", m.strType, false},
                                                   {"detail text", m.strDetail, false},
                                                   {"version text", m.strVersion, true}});
  // Cleared even when the texts are refused, so a failed build leaves no paths from an earlier
  // model.
  ClearPaths();
  if (!safe) return false;
  QString node = nodepaths::SubFolder(root, m.strEquipment);
  node = nodepaths::SubFolder(node, "Module");
  node = nodepaths::SubFolder(node, m.strType);
  node = nodepaths::SubFolder(node, m.strDetail);
  if (!nodepaths::StaysInside(node, root)) {
    nodepaths::LogRefused("node folder", node);
    return false;
  }
  BuildCommonPaths(node, m.strVersion, LanguageWideForm());
  // The version may be empty, unlike the other three texts.
  SetFuncCodeFolder(node, m.strVersion);
  return true;
}

// Page kinds: the number that a function entry carries in its function id
// (_FunctionInfo_::nFunctionId) to say which page of the workbench it opens.
// The device database only stores and searches these numbers; the page
// manager of the workbench maps them to page classes.
//
// Kinds 0 and 1 are generated form pages (0: a group whose children become
// the sub-pages, 1: the entry itself and its children are the sub-pages);
// kind 16 opens the device's help document with the desktop instead of a
// page; kind 20 is shown modally and never becomes a sub-page. Kinds 120,
// 121, 122 and 130 are known to the page manager but have no key in the table.
#pragma once

#include <cstddef>

namespace PageKind {

enum : int {
  noPage = 0,
  aloneFlowPage = 1,
  wavePage = 11,
  debugDocPage = 12,
  funcCodePage = 13,
  userConfigPage = 14,
  devConfigPage = 15,
  errHelpPage = 16,
  NetMapyPage = 17,
  wndModalDisplay = 20,
  runJOG_paramUsePage = 50,
  mechanChara_paramUsePage = 51,
  gainAdjust_paramUsePage = 52,
  InchPad_paramUsePage = 53,
  busMoto_ParameterPage = 54,
  flyingShear_elecPage = 60,
  chaseShear_elecPage = 61,
  fullclosedLoop_elecPage = 62,
  univeCam_elecPage = 63,
  deviceInfo_statePage = 90,
  errRecord_statePage = 91,
  blackBox_statePage = 92,
  devSpecialApp = 100,
  trigWaveN_wavePage = 120,
  errLogExport_statePage = 121,
  moduleList_statePage = 122,
  pdoMapping_busPage = 130,
};

// One row of the page-kind table: the kind and its key text.
struct KindKey {
  int kind;
  const char* key;
};

// The page-kind table, in its fixed order (23 rows; the kinds 120 and above
// have no row).
inline constexpr KindKey kTable[] = {
    {noPage, "noPage"},
    {aloneFlowPage, "aloneFlowPage"},
    {wavePage, "wavePage"},
    {debugDocPage, "debugDocPage"},
    {funcCodePage, "funcCodePage"},
    {userConfigPage, "userConfigPage"},
    {devConfigPage, "devConfigPage"},
    {errHelpPage, "errHelpPage"},
    {NetMapyPage, "NetMapyPage"},
    {wndModalDisplay, "wndModalDisplay"},
    {runJOG_paramUsePage, "runJOG_paramUsePage"},
    {mechanChara_paramUsePage, "mechanChara_paramUsePage"},
    {gainAdjust_paramUsePage, "gainAdjust_paramUsePage"},
    {InchPad_paramUsePage, "InchPad_paramUsePage"},
    {busMoto_ParameterPage, "busMoto_ParameterPage"},
    {flyingShear_elecPage, "flyingShear_elecPage"},
    {chaseShear_elecPage, "chaseShear_elecPage"},
    {fullclosedLoop_elecPage, "fullclosedLoop_elecPage"},
    {univeCam_elecPage, "univeCam_elecPage"},
    {deviceInfo_statePage, "deviceInfo_statePage"},
    {errRecord_statePage, "errRecord_statePage"},
    {blackBox_statePage, "blackBox_statePage"},
    {devSpecialApp, "devSpecialApp"},
};
inline constexpr std::size_t kTableSize = sizeof(kTable) / sizeof(kTable[0]);

// The key of a kind, null for a kind without a row.
inline constexpr const char* KeyOf(int kind) {
  for (const KindKey& row : kTable) {
    if (row.kind == kind) return row.key;
  }
  return nullptr;
}

}  // namespace PageKind

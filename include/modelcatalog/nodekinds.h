// The numbers with which the device database names kinds of nodes, paths and
// data folders.
#pragma once

// The two kinds of device (also the kind numbers of their nodes).
enum deviceType : int {
  Integration = 0,  // one drive; no module nodes
  Cascade = 1,      // a head with bus modules
};

// Kinds of node (CDeviceInfo::GetKind).
enum : int {
  kNodeIntegration = 0,
  kNodeCascade = 1,
  kNodeModule = 2,
  kNodeIndustry = 3,
};

// Path kinds of IGetDeviceInfo::GetNodePath and IIndustryProc::GetIndustryPath.
// Folders end with '/'; paths are native.
enum : int {
  kPathPageIconFolder = 0,  // <node>/iconFunc/pageIcon/
  kPathPagePicFolder = 1,   // <node>/iconFunc/pagePic/
  kPathFuncInfoFolder = 2,  // <node>/FunctionInf[_W] <function-information version>/
  kPathFuncInfoBoot = 3,    // <function-information folder>/FunctionInfBoot.xml
  kPathLanguageFolder = 4,  // <node>/LanFunc/
  kPathFuncCodeFolder = 5,  // <node>/FuncCodeInf <function-code version>/
  kPathFuncCodeFile = 6,    // <function-code folder>/FunCodeInf.xml
  kPathNodeFolder = 7,      // the node's definition folder
  kPathErrorHelp = 8,       // <equipment folder>/ERR<detail>[_<suffix>].chm
  kPathFuncCodeHelp = 9,    // <node>/DocHtm/FuncCodeHelp[_<suffix>].chm
  kPathKindCount = 10,
};

// Data folder kinds of IGetDeviceInfo::GetDataFolderPath: below the project folder.
enum : int {
  kDataProjectFolder = 0,  // <project>/<node name>/
  kDataWaveFolder = 1,     // <project>/<node name>/WaveData/
  kDataFuncFolder = 2,     // <project>/<node name>/FuncData/
  kDataFolderKindCount = 3,
};

// _FunctionInfo_: one entry of a node's function-page tree, as DefStore's
// function-tree queryer (IXFunctionQueryer) reads it and the device database's
// tree (CFuncQueryer, include/modelcatalog/funcqueryer.h) keeps it. The key
// and its levels are explained there.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

class CZelkFormView;  // a page of the workbench; the tree only stores the pointer

// Deepest key of an entry.
constexpr int kMaxFunctionDepth = 6;

// One function entry.
struct _FunctionInfo_ {
  std::int32_t nKeyLow = 0;
  std::int32_t nKeyHigh = 0;
  std::int32_t nModuleId = 0;      // module id of the node the entry belongs to (-1 device, 0 industry); carried
  std::int32_t nDepth = 0;         // levels of the key, 1..6 (0 for a root)
  std::int32_t nFunctionId = 0;    // the page kind the entry opens (PageKind, modelcatalog/pagekinds.h); 0 for a group
  std::int32_t nNameTextNo = 0;    // index of the name in the text table
  std::int32_t nSecondTextNo = 0;  // index of the second text in the text table
  std::int32_t nLevel[kMaxFunctionDepth] = {0, 0, 0, 0, 0, 0};  // L1..L6, 0 beyond the depth; set by AddFunction
  QString strName;
  QString strText2;                  // second text, handed to the sub-page built for the entry
  QString strPageFile;               // full path of the entry's page description (".xml")
  QString strToolImage;              // full path of the tool-bar image ("T.bmp")
  QString strLargeImage;             // full path of the large image ("L.bmp")
  QString strSmallIcon;              // full path of the small icon ("S.ico")
  std::vector<std::int32_t> values;  // carried
  std::int32_t nState1 = 2;          // from the rights table (SetFunctionState)
  std::int32_t nState2 = 0;
  CZelkFormView* pPage = nullptr;  // the page opened for the entry; handed back by GetFunctionPages
};

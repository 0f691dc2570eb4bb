// IFunPageQueryer: the reader of a flow page description, made by
// IQueryerCreater::CreateFunPageQueryer (schema: platform/defstore/SCHEMA.md,
// "Flow page description"), and of a device's key list, the file with which
// the tuning pages name drive values by key (SCHEMA.md, "Key list").
//
//   q->LoadFunPage("StartStop", nodeFunctionFolder);   // non-zero: loaded
//   std::map<unsigned, tagFlowElemRec*> elems;
//   q->GetElemRecords(&elems);
//   std::map<unsigned, tagFlowVarRec*> vars; std::map<unsigned, tagFlowGroupRec*> groups;
//   q->GetFunVarRecords(&vars, &groups);
//   ... copy what is kept ...
//   q->ClearRecords();                                 // the pointers die here
//
//   q->LoadFunPage(deviceFolder + "Function_PARA_USA.xml", "");  // a key list
//   std::map<QString, tagParaKeyInfo*> keys;
//   q->GetKeyRecords(keys);                                       // copy what is kept
//
// The records belong to the queryer and stay valid until ClearRecords or the
// next LoadFunPage. The queryer passes every element on as the file gives it:
// an element of a kind the reader does not know, or one without geometry, is
// handed over as such and the flow page decides what to build.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "defstore/queryercreater.h"
#include "win/types.h"

// One page variable (also the entry of a group).
struct tagFlowVarRec {
  unsigned id = 0;
  QString funCodeAddr;         // number text of the function code ("F0-02")
  void* funCodePtr = nullptr;  // null in the records; the host binds the copy
  unsigned dataType = 0;       // 0 decimal digit, 1 hexadecimal digit, 2 bit
  unsigned valuePlace = 0;     // 0 the whole value, else the digit or bit position
  int autoRead = 0;            // non-zero: the host reads the code with the live values
};

struct tagFlowGroupRec {
  unsigned id = 0;
  unsigned type = 0;  // copied, not interpreted
  std::vector<tagFlowVarRec> vars;
};

// A value or label of a coordinate axis: kind 0 a number text, 1 a binding id.
struct tagFlowAxisSpec {
  QString minText;
  int minKind = 0;
  QString maxText;
  int maxKind = 0;
  int labelKind = 0;
  QString labelText;
};

struct tagFlowChainOffset {
  int dx = 0;
  int dy = 0;
};

struct tagFlowGeomRec {
  int left = 0, top = 0, right = 0, bottom = 0;  // page coordinates
  COLORREF lineColor = 0xFF0000;
  COLORREF fillColor = 0xFFFFFFFF;  // 0xFFFFFFFF (-1): no fill
  int startConnected = 0;
  unsigned startElemId = 0;
  int startPoint = 0;
  std::vector<tagFlowChainOffset> startChain;
  int endConnected = 0;
  unsigned endElemId = 0;
  int endPoint = 0;
  std::vector<tagFlowChainOffset> endChain;
};

struct tagFlowBindRec {
  int sourceKind = 0;  // 0 a page variable, 1 a group of terminal codes
  unsigned id = 0;     // the variable or group id; the element's key
  int value = 0;       // kind 1: the terminal function looked for in the group
};

struct tagFlowTextRec {
  unsigned fieldId = 0;
  int kind = 0;  // how the field becomes a text (device text, code value, literal, ...)
  QString spec;
  int format = 0;  // DrawText flags
  COLORREF color = 0;
  int fontHeight = 14;
};

struct tagFlowEventRec {
  int match = 0;    // option index the event answers (combo boxes)
  int trigger = 0;  // 0 combo selection, 1 button click, 5 committed edit
  int action = 0;   // the host's action code
  QString argument;
};

// One curve point of a coordinate element.
struct tagFunElemPt {
  int id = 0;
  QString xText;
  int xKind = 0;
  int xLabelKind = 0;
  QString xLabelText;
  QString yText;
  int yKind = 0;
  int yLabelKind = 0;
  QString yLabelText;
  int lineStyle = 0;  // 0 straight, else curved
};

struct tagFlowElemRec {
  unsigned id = 0;
  int type = 0;
  unsigned param = 0;
  int shown = 1;
  QStringList texts;  // bitmap paths of buttons and pictures
  std::vector<tagFlowBindRec> binds;
  std::vector<tagFlowGeomRec> geoms;  // only the first is used
  std::vector<tagFlowTextRec> fields;
  std::vector<tagFlowEventRec> events;
  tagFlowAxisSpec xAxis;
  tagFlowAxisSpec yAxis;
  std::vector<tagFunElemPt> points;
};

// One key of a key list: the drive value a tuning page names by the key.
struct tagParaKeyInfo {
  QString key;           // "JOG_9"
  QString code;          // the function-code number ("H2F-00"); may be empty
  unsigned address = 0;  // register address (group high byte, index low byte)
  int width = 16;        // 16 or 32 bits
};

class IFunPageQueryer : public IQueryer {
 public:
  QueryerKind Kind() const override { return QueryerKind::FunPage; }

  // Fills `vars` (loose variables by id) and `groups` (by id) from the page
  // loaded last; 0 when nothing is loaded or an argument is null.
  virtual int GetFunVarRecords(std::map<unsigned, tagFlowVarRec*>* vars,
                               std::map<unsigned, tagFlowGroupRec*>* groups) = 0;
  // Fills `elems` (by element id); 0 when nothing is loaded or `elems` is null.
  virtual int GetElemRecords(std::map<unsigned, tagFlowElemRec*>* elems) = 0;
  // Fills `keys` (by key) from the key list loaded last; 0 when what is
  // loaded is no key list (or nothing is).
  virtual int GetKeyRecords(std::map<QString, tagParaKeyInfo*>& keys);
  // Loads a page description or a key list (told by the file's root
  // element). With a folder, `page` names the file in it ("<folder>/<page>.xml",
  // ".xml" added when missing) and must be a plain file name; without one,
  // `page` is the path. 0 when the file is missing or faulty (logged); a
  // failed load leaves nothing loaded.
  virtual int LoadFunPage(const QString& page, const QString& folder) = 0;
  // The path of the page loaded last (empty when none).
  virtual QString GetXmlFileName() = 0;
  // Frees the records handed out; the pointers given before are invalid.
  virtual void ClearRecords() = 0;
};

// CFlowPage: one flow chart. It asks the page description queryer for the
// page's records, builds the page variables and one element per record, joins
// the lines to the elements they connect, and draws, clicks, shows, enables
// and unloads the elements for its host window.
//
//   CFlowPage page;
//   if (q->LoadFunPage(key, folder) && page.LoadPage(q, &deviceInfo, device, module)) {
//     bind every variable of page.GetFunPageVar() to its CFunCode;
//     in the host's paint: CFlowDC dc(&painter, nullptr); page.ShowPage(&dc, host);
//   }
//
// The page is used on the user-interface thread only. Window elements
// (buttons, edits, combo boxes, static texts, lamps) are children of the window given to
// ShowPage; they post WM_ZELK_FLOW_ACTION and WM_ZELK_FLOW_REPAINT to it.
// Values are read and written as the codes' amend values; nothing here talks
// to the device.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "diagramkit/flowdc.h"
#include "diagramkit/flowvar.h"
#include "win/msgids.h"
#include "win/types.h"
#include "winui/messages.h"

class IFunPageQueryer;
struct tagFlowElemRec;
class CFlowElem;

// WM_ZELK_FLOW_ACTION (win/msgids.h): a control asks its host to run its actions: wParam points to the control's
// own std::vector<tagFlowAction> (valid until the control collects actions
// again or is destroyed), lParam 0.
// WM_ZELK_FLOW_REPAINT: a control wrote a value into its bound code: the host
// redraws the page.

struct tagFlowAction {
  int reserved = 0;
  int action = 0;  // the host's action code, copied from the event
  QString argument;
};
using FlowActionList = std::vector<tagFlowAction>;

// The texts of a device node, for text fields of kind 0 (device texts). The
// host answers from its device database.
class IFlowDeviceInfo {
 public:
  virtual ~IFlowDeviceInfo() = default;
  // The node's texts of language `language` (TextBank's language index);
  // false when the node has none for it.
  virtual bool GetNodeTexts(const QString& device, int module, int language, std::vector<QString>* texts) = 0;
  // Whether the whole value `raw` of the code at register `address` is a
  // state the node's definitions count as on (the running states of its
  // run-state code): 1 on, 0 off, -1 when they say nothing of that code (a
  // value other than 0 is on then).
  virtual int StateIsOn(const QString& device, int module, unsigned address, unsigned raw) {
    (void)device, (void)module, (void)address, (void)raw;
    return -1;
  }
};

// The blink period of blinking lamps. Each lamp has a clock of its own, made
// by the page's factory; tests hand in one they step themselves.
class IFlowBlinkClock {
 public:
  static constexpr int kBlinkPeriodMs = 300;
  virtual ~IFlowBlinkClock() = default;
  // Waits one period; returns early when Wake() is called meanwhile.
  virtual void WaitPeriod(int ms) = 0;
  virtual void Wake() = 0;
};
using FlowBlinkClockFactory = std::function<std::unique_ptr<IFlowBlinkClock>()>;

class CFlowPage {
 public:
  CFlowPage();
  ~CFlowPage();
  CFlowPage(const CFlowPage&) = delete;  // a page owns its elements and variables
  CFlowPage& operator=(const CFlowPage&) = delete;

  // Builds the page from the queryer's records (the host loaded the
  // description before). 1 when built, 0 when the queryer failed. Records
  // the page cannot build (an unknown type, no or inverted geometry, an
  // option index it cannot use) are left out with an error line in the log.
  int LoadPage(IFunPageQueryer* queryer, IFlowDeviceInfo* device, const QString& deviceName, int moduleId);
  // With 1, fills the page with the demonstration layout: one element of
  // every kind, without texts, bindings or variables (the sample page
  // FlowDemo.xml shows the same layout with texts). Other numbers leave the
  // page as it is. Returns 1.
  int LoadPage(unsigned demo);
  // Deletes every element (their windows and threads end first); the variables stay.
  void UnLoadPage();

  // Draws the page in its five passes; `wnd` is the parent of window elements.
  void ShowPage(CFlowDC* dc, QWidget* wnd);
  // Redraws the lamps only (the live elements).
  void ShowRealPage(CFlowDC* dc, QWidget* wnd);
  // Every element whose rectangle strictly holds `pt` gets the click, in ascending id.
  void OnClick(QWidget* wnd, const QPoint& pt);
  void OnDbClick(QWidget* wnd, const QPoint& pt);

  void SetElemShow(unsigned id, bool on);
  void SetElemEnable(unsigned id, bool on);
  void SetElemEventFlg(unsigned id, bool on);
  // Largest right and bottom edge over all elements; (-1, -1) when empty.
  void GetElemMaxPos(QPoint& pt) const;
  // Writes the page file name to the log as a debug line.
  void OutCurXmlFile() const;
  CFlowVar* GetFunPageVar() { return &vars_; }
  const QString& FileName() const { return fileName_; }

  // The clocks of blinking lamps built by later loads (default: real time).
  void SetBlinkClockFactory(FlowBlinkClockFactory factory);
  const FlowBlinkClockFactory& BlinkClockFactory() const { return clockFactory_; }

  // For the host and tests: the element with that id, null when none.
  CFlowElem* Element(unsigned id) const;
  const std::map<unsigned, CFlowElem*>& Elements() const { return elems_; }

 private:
  void CalcLineOutPoint();
  // Builds the element of one record into the page; null (logged) when it cannot.
  CFlowElem* AddElement(const tagFlowElemRec& r);
  void DeleteVariables();

  std::map<unsigned, CFlowElem*> elems_;
  CFlowVar vars_;
  QString fileName_;
  FlowBlinkClockFactory clockFactory_;
};

// Test helpers of the flow pages: a queryer over records built in the test,
// codes to bind, a page with its records, and the recorded draw calls.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <deque>

#include "defstore/funpagequeryer.h"
#include "diagramkit/flowpage.h"
#include "flowelem.h"
#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "platform/defstore/tests/testsupport.h"

namespace flowtest {

using testsupport::LogCapture;

class FakeQueryer : public IFunPageQueryer {
 public:
  int GetFunVarRecords(std::map<unsigned, tagFlowVarRec*>* v, std::map<unsigned, tagFlowGroupRec*>* g) override {
    if (failVars) return 0;
    for (auto& [id, r] : vars) (*v)[id] = &r;
    for (auto& [id, r] : groups) (*g)[id] = &r;
    return 1;
  }
  int GetElemRecords(std::map<unsigned, tagFlowElemRec*>* e) override {
    if (failElems) return 0;
    for (auto& [id, r] : elems) (*e)[id] = &r;
    return 1;
  }
  int LoadFunPage(const QString&, const QString&) override { return 1; }
  QString GetXmlFileName() override { return "test.xml"; }
  void ClearRecords() override { ++clears; }

  std::map<unsigned, tagFlowVarRec> vars;
  std::map<unsigned, tagFlowGroupRec> groups;
  std::map<unsigned, tagFlowElemRec> elems;
  bool failVars = false, failElems = false;
  int clears = 0;
};

inline tagFlowElemRec Elem(unsigned id, int type, unsigned param, int l, int t, int r, int b) {
  tagFlowElemRec e;
  e.id = id;
  e.type = type;
  e.param = param;
  tagFlowGeomRec g;
  g.left = l, g.top = t + 30, g.right = r, g.bottom = b + 30;  // the page draws rows 30 higher
  g.lineColor = 0x000000;
  g.fillColor = 0xFFFFFFFF;
  e.geoms.push_back(g);
  return e;
}

inline tagFlowBindRec Bind(unsigned var) {
  tagFlowBindRec b;
  b.id = var;
  return b;
}

inline tagFlowTextRec Field(unsigned id, int kind, const QString& spec) {
  tagFlowTextRec f;
  f.fieldId = id;
  f.kind = kind;
  f.spec = spec;
  return f;
}

inline tagFlowEventRec Event(int trigger, int match, int action, const QString& arg) {
  tagFlowEventRec e;
  e.trigger = trigger;
  e.match = match;
  e.action = action;
  e.argument = arg;
  return e;
}

// A page over a fake queryer, with codes bound by variable id.
class PageFixture : public ::testing::Test {
 protected:
  // A variable `var` bound to a fresh code with that amend value.
  CFunCode& Code(unsigned var, unsigned value, int decimals = 0) {
    codes.emplace_back();
    CFunCode& c = codes.back();
    c.number = QString("F0-%1").arg(var, 2, 10, QChar('0'));
    c.name = "Code";
    c.decimals = decimals;
    c.maximum = 65535;
    c.amendValue = c.curValue = value;
    tagFlowVarRec r;
    r.id = var;
    r.funCodeAddr = c.number;
    q.vars[var] = r;
    bound[var] = &c;
    return c;
  }
  void Load() {
    ASSERT_EQ(page.LoadPage(&q, nullptr, "dev", -1), 1);
    for (auto& [id, v] : *page.GetFunPageVar()->GetFunVarMap())
      if (bound.count(id)) v->SetFunCodePtr(bound[id]);
  }
  std::vector<tagDrawCall> Draw() {
    std::vector<tagDrawCall> calls;
    CFlowDC dc(nullptr, &calls);
    page.ShowPage(&dc, &host);
    return calls;
  }
  // The calls of one element, without its Element marker.
  static std::vector<tagDrawCall> Of(const std::vector<tagDrawCall>& calls, int id) {
    std::vector<tagDrawCall> out;
    for (const tagDrawCall& c : calls)
      if (c.elemId == id && c.op != tagDrawCall::Element) out.push_back(c);
    return out;
  }

  FakeQueryer q;
  std::deque<CFunCode> codes;
  std::map<unsigned, CFunCode*> bound;
  QWidget host;
  CFlowPage page;
};

}  // namespace flowtest

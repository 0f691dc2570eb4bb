// Page loading, line joining, the five draw passes, clicks and flags.
#include <QDir>
#include <set>

#include "defstore/queryercreater.h"
#include "flowcontrols.h"
#include "flowtestsupport.h"
#include "win/paths.h"

using namespace flowtest;

namespace {

// Follows a page from its records to what it draws and how it answers. The fixture's queryer
// supplies records, Load builds the elements and joins the lines, and the tests then read the
// elements, the recorded calls or the log. Records that cannot be built are dropped one by one,
// while a failing queryer call leaves the whole page empty. The last two tests use the real
// queryer instead and compare sample pages with the built-in layout, so they need the program
// folder.
class FlowPageLoad : public PageFixture {};

TEST_F(FlowPageLoad, EmptyPageLoadsAndDrawsNothing) {
  Load();
  EXPECT_EQ(q.clears, 1);
  QPoint max;
  page.GetElemMaxPos(max);
  // With no elements to measure, the position stays at -1 on both axes, which tells an empty page
  // from one ending at 0.
  EXPECT_EQ(max, QPoint(-1, -1));
  EXPECT_TRUE(Draw().empty());
}

TEST_F(FlowPageLoad, FailingRecordCallsLeaveThePageEmpty) {
  q.elems[1] = Elem(1, 5, 1, 0, 0, 10, 10);
  // Each round fails exactly one of the two record calls, with a new page, so either failure alone
  // has to be enough.
  for (bool elemsFail : {true, false}) {
    CFlowPage p;
    q.failElems = elemsFail;
    q.failVars = !elemsFail;
    EXPECT_EQ(p.LoadPage(&q, nullptr, "dev", -1), 0);
    EXPECT_TRUE(p.Elements().empty());
  }
  // The queryer is cleared only after a successful load; the count would be 1 or more if a failing
  // load cleared it too.
  EXPECT_EQ(q.clears, 0);
}

TEST_F(FlowPageLoad, GeometryIsShiftedAndMaxPosCountsHiddenElements) {
  q.elems[1] = Elem(1, 5, 1, 10, 100 - 30, 50, 130 - 30);  // as recorded: top 100, bottom 130
  q.elems[2] = Elem(2, 6, 0, 0, 0, 300, 20);
  q.elems[2].shown = 0;
  Load();
  EXPECT_EQ(page.Element(1)->T(), 70);
  EXPECT_EQ(page.Element(1)->B(), 100);
  QPoint max;
  page.GetElemMaxPos(max);
  // The axes are taken separately: x 300 comes from the hidden joint and y 100 from the frame.
  EXPECT_EQ(max, QPoint(300, 100));
}

TEST_F(FlowPageLoad, RecordsItCannotBuildAreLeftOutWithALogLine) {
  LogCapture log;
  q.elems[1] = Elem(1, 5, 1, 0, 0, 10, 10);
  q.elems[2] = Elem(2, 77, 0, 0, 0, 10, 10);  // unknown type
  q.elems[3] = Elem(3, 22, 2, 0, 0, 10, 10);  // combo box of no kind
  q.elems[4] = Elem(4, 5, 1, 0, 0, 10, 10);
  q.elems[4].geoms.clear();                   // no geometry
  q.elems[5] = Elem(5, 5, 1, 50, 0, 10, 10);  // right of left
  q.elems[6] = Elem(6, 5, 1, 0, 0, 10, 10);
  q.elems[6].fields.push_back(Field(0, 3, "1"));  // a number text as hexadecimal
  q.elems[7] = Elem(7, 40, 0, 0, 0, 100, 100);
  q.elems[7].xAxis.minText = "5";
  q.elems[7].xAxis.maxText = "5";                     // no x range
  // A switch has one contact more than its style, so this record has to be refused rather than
  // given its link points.
  q.elems[8] = Elem(8, 2, 0xFFFFFFFF, 0, 0, 10, 10);  // four billion contacts
  Load();
  std::vector<unsigned> built;
  for (const auto& [id, e] : page.Elements()) built.push_back(id);
  EXPECT_EQ(built, std::vector<unsigned>({1}));
  const QStringList errors = log.Errors().filter("不建立");
  EXPECT_EQ(errors.size(), 7);
  // The ids have one digit each, so the text search for one id cannot also match a longer id.
  for (int id = 2; id <= 8; ++id) EXPECT_TRUE(errors.filter(QString("图元%1").arg(id)).size() == 1) << id;
}

TEST_F(FlowPageLoad, LinesJoinLinkPointsAndWalkTheirChains) {
  LogCapture log;
  q.elems[2] = Elem(2, 6, 0, 60, 40, 100, 60);  // link points: (60,50) (80,40) (100,50) (80,60)
  q.elems[4] = Elem(4, 6, 0, 0, 0, 10, 10);
  // The chain holds steps, each counted from the point before it: from link point (100, 50) the
  // step (10, 0) leads to (110, 50) and then (0, 20) to (110, 70).
  auto line = [](unsigned id, unsigned start, int point) {
    tagFlowElemRec e = Elem(id, 1, 0, 0, 0, 0, 0);
    e.geoms[0].startConnected = 1;
    e.geoms[0].startElemId = start;
    e.geoms[0].startPoint = point;
    e.geoms[0].startChain = {{10, 0}, {0, 20}};
    return e;
  };
  q.elems[1] = line(1, 2, 2);
  q.elems[3] = line(3, 99, 0);  // beyond the largest id: logged
  q.elems[5] = line(5, 2, -1);  // no such link point: logged
  q.elems[6] = line(6, 2, 9);   // no such link point: logged
  q.elems[7] = line(7, 4, 0);
  // Removing element 4 leaves a gap below the largest id, 7. Such a reference is passed over
  // without a log line, unlike 99, which lies beyond the range.
  q.elems.erase(4);
  q.elems[7].geoms[0].startElemId = 4;  // missing inside the range: silent
  Load();
  auto* l1 = page.Element(1);
  EXPECT_EQ(QPoint(l1->StartLink().x, l1->StartLink().y), QPoint(100, 50));
  ASSERT_EQ(l1->StartChain().size(), 2u);
  EXPECT_EQ(QPoint(l1->StartChain()[0].x, l1->StartChain()[0].y), QPoint(110, 50));
  EXPECT_EQ(QPoint(l1->StartChain()[1].x, l1->StartChain()[1].y), QPoint(110, 70));
  // A line that cannot be joined is still built; its start just stays at (-1, -1).
  for (unsigned id : {3u, 5u, 6u, 7u})
    EXPECT_EQ(QPoint(page.Element(id)->StartLink().x, page.Element(id)->StartLink().y), QPoint(-1, -1)) << id;
  const QStringList errors = log.Errors().filter("元素ID");
  // Three lines in id order, for elements 3, 5 and 6; a fourth would mean that the gap at 4 was
  // logged as well.
  ASSERT_EQ(errors.size(), 3);
  EXPECT_TRUE(errors[0].contains("元素ID:3:") && errors[0].contains("起点外接点指定越界"));
  EXPECT_TRUE(errors[1].contains("元素ID:5:") && errors[1].contains("起点指定图元外接点为空"));
  EXPECT_TRUE(errors[2].contains("元素ID:6:"));
}

TEST_F(FlowPageLoad, FivePassesDrawInTheirOrder) {
  // A fill of 0xFFFFFFFF means no fill, and that decides the pass of a frame.
  auto frame = [](unsigned id, unsigned style, COLORREF fill) {
    tagFlowElemRec e = Elem(id, 5, style, 0, 0, 20, 20);
    e.geoms[0].fillColor = fill;
    return e;
  };
  q.elems[1] = frame(1, 0, 0xFFFFFFFF);       // text frame: pass 5
  q.elems[2] = frame(2, 6, 0x00FF00);         // picture with fill: passes 1 and 2
  q.elems[3] = frame(3, 1, 0x00FF00);         // filled: pass 2
  q.elems[4] = frame(4, 1, 0xFFFFFFFF);       // plain: pass 3
  q.elems[5] = Elem(5, 1, 0, 0, 0, 0, 0);     // line: passes 3 and 4
  q.elems[6] = Elem(6, 6, 0, 0, 0, 10, 10);   // joint: pass 3
  q.elems[7] = Elem(7, 21, 0, 0, 0, 40, 20);  // edit: pass 3 although hidden
  // A hidden control still has to be drawn, since its window takes over the hidden state only
  // during a drawing.
  q.elems[7].shown = 0;
  q.elems[8] = frame(8, 6, 0xFFFFFFFF);  // picture: pass 1
  q.elems[9] = frame(9, 1, 0xFFFFFFFF);  // hidden frame: no pass
  q.elems[9].shown = 0;
  q.elems[10] = Elem(10, 6, 0, 0, 0, 10, 10);  // hidden joint: no pass
  q.elems[10].shown = 0;
  Load();
  std::vector<int> order;
  for (const tagDrawCall& c : Draw())
    if (c.op == tagDrawCall::Element) order.push_back(c.elemId);
  // By pass: 2 and 8, then 2 and 3, then 4, 5, 6 and 7, then 5, then 1. Ids ascend within a pass,
  // and elements 2 and 5 appear twice because they belong to two passes.
  EXPECT_EQ(order, std::vector<int>({2, 8, 2, 3, 4, 5, 6, 7, 5, 1}));
}

TEST_F(FlowPageLoad, ClicksReachEveryElementStrictlyInside) {
  q.elems[1] = Elem(1, 4, 3, 0, 0, 100, 100);  // toggling lamps
  q.elems[2] = Elem(2, 4, 3, 50, 50, 150, 150);
  q.elems[1].binds.push_back(Bind(1));
  q.elems[2].binds.push_back(Bind(2));
  CFunCode& a = Code(1, 0);
  CFunCode& b = Code(2, 0);
  Load();
  page.OnClick(&host, QPoint(75, 75));
  EXPECT_EQ(a.amendValue, 1u);
  EXPECT_EQ(b.amendValue, 1u);
  // x 50 is the left edge of element 2 and does not count as inside, so only element 1 toggles,
  // from 1 back to 0.
  page.OnClick(&host, QPoint(50, 75));  // on element 2's edge: element 1 only
  EXPECT_EQ(a.amendValue, 0u);
  EXPECT_EQ(b.amendValue, 1u);
}

TEST_F(FlowPageLoad, FlagsOfMissingElementsChangeNothing) {
  q.elems[1] = Elem(1, 6, 0, 0, 0, 10, 10);
  Load();
  page.SetElemShow(42, false);
  page.SetElemEnable(42, false);
  page.SetElemEventFlg(42, true);
  // Guards against a lookup that inserts, as operator[] of a map does: setting a flag on id 42
  // must not create an element.
  EXPECT_EQ(page.Elements().size(), 1u);
  page.SetElemShow(1, false);
  EXPECT_TRUE(Draw().empty());
  page.SetElemShow(1, true);
  page.SetElemEnable(1, false);
  const auto calls = Of(Draw(), 1);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().pen.color, kFlowDisabledColor);
}

// Every sample flow page of the program folder loads whole.
TEST(FlowPageSamples, SampleFlowPagesLoadWithoutRefusals) {
  LogCapture log;
  IQueryerCreater factory;
  IFunPageQueryer* q = factory.CreateFunPageQueryer();
  int pages = 0;
  for (const char* path : {"device/Inv_ProductLine/TQ170/FunctionInf 1.0/StartStop.xml",
                           "device/Inv_ProductLine/TQ170/FunctionInf 1.0/FlowDemo.xml",
                           "device/Inv_ProductLine/TQ170/FunctionInf_W 1.0/FlowDemo.xml",
                           "device/VivuZazudu_DEZir/Module/IOModule/BM-IO16/FunctionInf 1.0/Terminals.xml"}) {
    ASSERT_EQ(q->LoadFunPage(win::JoinPath(win::ProgramFolder(), path), ""), 1) << path;
    CFlowPage page;
    ASSERT_EQ(page.LoadPage(q, nullptr, "dev", -1), 1);
    EXPECT_GT(page.Elements().size(), 5u);
    ++pages;
  }
  EXPECT_EQ(pages, 4);
  // Only refused records count here; other errors may be logged, for instance because no device is
  // given to the load.
  EXPECT_TRUE(log.Errors().filter("不建立").isEmpty()) << log.Errors().join("\n").toStdString();
}

// The demonstration layout: one element of every kind, built in place and
// from the sample page, which shows the same layout with texts.
TEST(FlowDemoPage, HoldsEveryKindOnceInItsPlaceAndTheSamplePageMatches) {
  // Ids 21 to 24 and 35 are not used. The maps are compared whole, so an extra element fails the
  // test just as a missing one does.
  const std::map<unsigned, int> kinds = {
      {0, kKindJoinLine}, {1, kKindProcess},    {2, kKindSwitch},    {3, kKindSwitch},  {4, kKindLamp},
      {5, kKindLamp},     {6, kKindButton},     {7, kKindContactor}, {8, kKindJoint},   {9, kKindSample},
      {10, kKindSample},  {11, kKindSample},    {12, kKindSample},   {13, kKindFrame},  {14, kKindFrame},
      {15, kKindEdit},    {16, kKindEdit},      {17, kKindStatic},   {18, kKindCombo},  {19, kKindSwitch},
      {20, kKindSwitch},  {25, kKindContactor}, {26, kKindJoint},    {27, kKindJoint},  {28, kKindJoint},
      {29, kKindJoint},   {30, kKindJoint},     {31, kKindFrame},    {32, kKindFrame},  {33, kKindFrame},
      {34, kKindFrame},   {36, kKindButton},    {37, kKindButton},   {38, kKindButton},
  };
  auto KindsOf = [](const CFlowPage& p) {
    std::map<unsigned, int> out;
    for (const auto& [id, e] : p.Elements()) out[id] = e->Kind();
    return out;
  };
  CFlowPage demo;
  // An unknown layout still returns 1, so the return value alone does not tell whether elements
  // were made.
  EXPECT_EQ(demo.LoadPage(2u), 1);
  EXPECT_TRUE(demo.Elements().empty()) << "only layout 1 exists";
  ASSERT_EQ(demo.LoadPage(1u), 1);
  EXPECT_EQ(KindsOf(demo), kinds);
  EXPECT_EQ(demo.Element(19)->LinkPoints().size(), 11u) << "10 contacts and the common point";
  EXPECT_EQ(demo.Element(20)->LinkPoints().size(), 9u);
  const std::map<unsigned, int> frameStyles = {{13, 0}, {14, 1}, {31, 2}, {32, 3}, {33, 4}, {34, 5}};
  for (const auto& [id, style] : frameStyles) EXPECT_EQ(demo.Element(id)->GetStyle(), style) << id;
  // The dashed return line runs from the first joint's left round to the right of the blinking lamp.
  CFlowElem* line = demo.Element(0);
  EXPECT_EQ(QPoint(line->StartLink().x, line->StartLink().y), QPoint(20, 80));
  // Both chains end at y 320, so the stretch between them runs level from x 10 to x 790, below the
  // two link points at y 80.
  EXPECT_EQ(QPoint(line->StartChain().back().x, line->StartChain().back().y), QPoint(10, 320));
  EXPECT_EQ(QPoint(line->EndLink().x, line->EndLink().y), QPoint(770, 80));
  EXPECT_EQ(QPoint(line->EndChain().back().x, line->EndChain().back().y), QPoint(790, 320));

  struct : IFlowDeviceInfo {
    // Answers that it has no node texts, so the pages load and draw without a real device.
    bool GetNodeTexts(const QString&, int, int, std::vector<QString>*) override { return false; }
  } device;
  // Begins after the built-in layout was loaded, so the check at the end covers the sample pages
  // only, both loading and drawing.
  LogCapture log;
  IQueryerCreater factory;
  IFunPageQueryer* q = factory.CreateFunPageQueryer();
  for (const char* path : {"device/Inv_ProductLine/TQ170/FunctionInf 1.0/FlowDemo.xml",
                           "device/Inv_ProductLine/TQ170/FunctionInf_W 1.0/FlowDemo.xml"}) {
    ASSERT_EQ(q->LoadFunPage(win::JoinPath(win::ProgramFolder(), path), ""), 1) << path;
    QWidget host;  // outlives the page's windows
    CFlowPage sample;
    ASSERT_EQ(sample.LoadPage(q, &device, "dev", -1), 1);
    EXPECT_EQ(KindsOf(sample), kinds) << path;
    for (const auto& [id, e] : demo.Elements()) {
      const CFlowElem* s = sample.Element(id);
      ASSERT_NE(s, nullptr) << id;
      // QRect only carries the four numbers here: its last two arguments are width and height, not
      // right and bottom, but comparing two made the same way still compares all four edges.
      EXPECT_EQ(QRect(s->L(), s->T(), s->R(), s->B()), QRect(e->L(), e->T(), e->R(), e->B())) << id;
      EXPECT_EQ(s->GetStyle(), e->GetStyle()) << id;
      EXPECT_EQ(s->LinkPoints(), e->LinkPoints()) << id;
    }
    // Every element draws; the window elements make their windows.
    std::vector<tagDrawCall> calls;
    CFlowDC dc(nullptr, &calls);
    sample.ShowPage(&dc, &host);
    std::set<unsigned> drawn;
    for (const tagDrawCall& c : calls)
      if (c.op == tagDrawCall::Element) drawn.insert(static_cast<unsigned>(c.elemId));
    // Counted as a set because an element drawn in two passes, such as a line, leaves two marks;
    // each id still has to appear at least once.
    EXPECT_EQ(drawn.size(), kinds.size());
    auto* label = dynamic_cast<CStaticText*>(sample.Element(17));
    ASSERT_TRUE(label && label->Window());
    EXPECT_FALSE(label->Window()->text().isEmpty());
  }
  EXPECT_TRUE(log.Errors().isEmpty()) << log.Errors().join("\n").toStdString();
}

}  // namespace

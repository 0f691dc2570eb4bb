// CFunPageQueryerXml: flow page descriptions over our XML schema (SCHEMA.md,
// "Flow page description").
#include <QFileInfo>
#include <cstring>
#include <deque>
#include <memory>

#include "catalogxml.h"
#include "defstore/funpagequeryer.h"
#include "log/log.h"
#include "win/paths.h"

namespace defstore {

namespace {

const char* const kFunPageRoot = "FlowPage";
const char* const kKeyListRoot = "ParaKeys";
constexpr int kMaxChainSteps = 256;  // offsets of one line end
constexpr unsigned kMaxKeyAddress = 0xFFFF;

// What one loaded page or key list holds; the records handed out point into it.
struct PageRecords {
  std::map<unsigned, tagFlowVarRec> vars;
  std::map<unsigned, tagFlowGroupRec> groups;
  std::map<unsigned, tagFlowElemRec> elems;
  std::map<QString, tagParaKeyInfo> keys;
};

void ReadKey(CXmlReader& rd, pugi::xml_node n, tagParaKeyInfo& k) {
  CAttrs a(rd, n);
  // address is read through rd, not through a, so it has to be listed here or Done() would report
  // it. The readers below do the same for their unsigned and colour attributes.
  a.Known({"address"});
  a.Text("name", k.key, CAttrs::kRequired);
  a.Text("code", k.code);
  rd.RequiredUnsigned(n, "address", k.address);
  a.Int("width", k.width);
  a.Done();
  if (k.address > kMaxKeyAddress) rd.Fail(n, QString("address 0x%1 beyond 0xFFFF").arg(k.address, 0, 16));
  if (k.width != 16 && k.width != 32) rd.Fail(n, QString("width %1 is neither 16 nor 32").arg(k.width));
  // A 32-bit value takes the register after its address too: there is none after 0xFFFF.
  if (k.width == 32 && k.address >= kMaxKeyAddress)
    rd.Fail(n, QString("a 32-bit value at 0x%1 has no second register").arg(k.address, 0, 16));
}

// The <Key> children of a key list, by name; a name given twice is a fault.
void ReadKeyList(CXmlReader& rd, pugi::xml_node root, std::map<QString, tagParaKeyInfo>& out) {
  for (tagParaKeyInfo& k : ReadAll<tagParaKeyInfo>(rd, root, "Key", ReadKey)) {
    // The name is copied first, because k is moved from in the next step and the message still
    // needs it. emplace never overwrites, so the first key of a name stands and the second stops
    // the reading.
    const QString name = k.key;
    if (!out.emplace(name, std::move(k)).second) {
      rd.Fail(root, QString("key %1 is given twice").arg(name));
      return;
    }
  }
}

void ReadVar(CXmlReader& rd, pugi::xml_node n, tagFlowVarRec& v) {
  CAttrs a(rd, n);
  a.Known({"id", "type", "place"});
  rd.RequiredUnsigned(n, "id", v.id);
  a.Text("code", v.funCodeAddr, CAttrs::kRequired);
  rd.Unsigned(n, "type", v.dataType);
  rd.Unsigned(n, "place", v.valuePlace);
  a.Int("autoRead", v.autoRead);
  a.Done();
}

COLORREF ReadColour(CXmlReader& rd, pugi::xml_node n, const char* name, COLORREF fallback) {
  // Starts as the fallback so that an absent attribute can leave it in place. The colour passes
  // through a signed int because that is what rd.Int fills.
  int v = static_cast<int>(fallback);
  rd.Int(n, name, v);
  return static_cast<COLORREF>(v);
}

void ReadEnd(CXmlReader& rd, pugi::xml_node n, int& connected, unsigned& elem, int& point,
             std::vector<tagFlowChainOffset>& chain) {
  // The node is empty when the geometry has no such child; connected and the rest are then left as
  // they were.
  if (!n) return;
  CAttrs a(rd, n);
  a.Known({"element"});
  connected = 1;
  rd.RequiredUnsigned(n, "element", elem);
  a.Int("point", point);
  a.Done();
  int count = 0;
  for (pugi::xml_node s : n.children("Step")) {
    // Raised before the comparison, so 256 steps are taken and the 257th is the fault.
    if (++count > kMaxChainSteps) {
      rd.Fail(s, QString("more than %1 steps").arg(kMaxChainSteps));
      return;
    }
    tagFlowChainOffset o;
    CAttrs sa(rd, s);
    sa.Int("dx", o.dx);
    sa.Int("dy", o.dy);
    sa.Done();
    chain.push_back(o);
  }
}

void ReadGeometry(CXmlReader& rd, pugi::xml_node n, tagFlowGeomRec& g) {
  CAttrs a(rd, n);
  a.Known({"line", "fill"});
  a.Int("left", g.left, CAttrs::kRequired);
  a.Int("top", g.top, CAttrs::kRequired);
  a.Int("right", g.right, CAttrs::kRequired);
  a.Int("bottom", g.bottom, CAttrs::kRequired);
  g.lineColor = ReadColour(rd, n, "line", g.lineColor);
  g.fillColor = ReadColour(rd, n, "fill", g.fillColor);
  a.Done();
  ReadEnd(rd, n.child("Start"), g.startConnected, g.startElemId, g.startPoint, g.startChain);
  ReadEnd(rd, n.child("End"), g.endConnected, g.endElemId, g.endPoint, g.endChain);
}

void ReadAxis(CXmlReader& rd, pugi::xml_node n, tagFlowAxisSpec& s) {
  if (!n) return;
  CAttrs a(rd, n);
  a.Text("min", s.minText);
  a.Int("minKind", s.minKind);
  a.Text("max", s.maxText);
  a.Int("maxKind", s.maxKind);
  a.Int("labelKind", s.labelKind);
  a.Text("label", s.labelText);
  a.Done();
}

void ReadPoint(CXmlReader& rd, pugi::xml_node n, tagFunElemPt& p) {
  CAttrs a(rd, n);
  a.Int("id", p.id);
  a.Text("x", p.xText);
  a.Int("xKind", p.xKind);
  a.Int("xLabelKind", p.xLabelKind);
  a.Text("xLabel", p.xLabelText);
  a.Text("y", p.yText);
  a.Int("yKind", p.yKind);
  a.Int("yLabelKind", p.yLabelKind);
  a.Text("yLabel", p.yLabelText);
  a.Int("curve", p.lineStyle);
  a.Done();
}

void ReadElement(CXmlReader& rd, pugi::xml_node n, tagFlowElemRec& e) {
  CAttrs a(rd, n);
  a.Known({"id", "param"});
  rd.RequiredUnsigned(n, "id", e.id);
  a.Int("type", e.type, CAttrs::kRequired);
  rd.Unsigned(n, "param", e.param);
  a.Int("shown", e.shown);
  a.Done();
  // Each list gathers the children of one tag. Order is kept within a tag, but how different tags
  // were mixed in the file is lost.
  e.texts = ReadTextList(rd, n, "Text");
  e.geoms = ReadAll<tagFlowGeomRec>(rd, n, "Geometry", ReadGeometry);
  // The lambda opens its own CAttrs on the child, since a belongs to the element and is already
  // done. r is the same reader as rd, so faults collect in one place.
  e.binds = ReadAll<tagFlowBindRec>(rd, n, "Bind", [](CXmlReader& r, pugi::xml_node b, tagFlowBindRec& rec) {
    CAttrs ba(r, b);
    ba.Known({"id"});
    ba.Int("kind", rec.sourceKind);
    r.RequiredUnsigned(b, "id", rec.id);
    ba.Int("value", rec.value);
    ba.Done();
  });
  e.fields = ReadAll<tagFlowTextRec>(rd, n, "Field", [](CXmlReader& r, pugi::xml_node f, tagFlowTextRec& rec) {
    CAttrs fa(r, f);
    fa.Known({"id", "color"});
    r.Unsigned(f, "id", rec.fieldId);
    fa.Int("kind", rec.kind);
    fa.Text("spec", rec.spec);
    fa.Int("format", rec.format);
    rec.color = ReadColour(r, f, "color", rec.color);
    fa.Int("height", rec.fontHeight);
    fa.Done();
  });
  e.events = ReadAll<tagFlowEventRec>(rd, n, "Event", [](CXmlReader& r, pugi::xml_node v, tagFlowEventRec& rec) {
    CAttrs va(r, v);
    va.Int("match", rec.match);
    va.Int("trigger", rec.trigger, CAttrs::kRequired);
    va.Int("action", rec.action, CAttrs::kRequired);
    va.Text("arg", rec.argument);
    va.Done();
  });
  ReadAxis(rd, n.child("XAxis"), e.xAxis);
  ReadAxis(rd, n.child("YAxis"), e.yAxis);
  e.points = ReadAll<tagFunElemPt>(rd, n, "Point", ReadPoint);
}

// Separates the page as loaded from what callers get: LoadFunPage fills page_, and the getters
// give pointers into a copy made by HandOut. Those pointers end with ClearRecords, with the next
// LoadFunPage call, even a failing one, or with the queryer itself; nobody may keep them longer.
class CFunPageQueryerXml : public IFunPageQueryer {
 public:
  int GetFunVarRecords(std::map<unsigned, tagFlowVarRec*>* vars, std::map<unsigned, tagFlowGroupRec*>* groups) override;
  int GetElemRecords(std::map<unsigned, tagFlowElemRec*>* elems) override;
  int GetKeyRecords(std::map<QString, tagParaKeyInfo*>& keys) override;
  int LoadFunPage(const QString& page, const QString& folder) override;
  QString GetXmlFileName() override { return fileName_; }
  void ClearRecords() override { handedOut_.clear(); }

 private:
  // The page as loaded; copies of it are handed out and live until ClearRecords.
  PageRecords& HandOut();

  bool loaded_ = false;
  bool keyList_ = false;  // what is loaded is a key list
  QString fileName_;
  PageRecords page_;
  std::deque<PageRecords> handedOut_;
};

PageRecords& CFunPageQueryerXml::HandOut() {
  // The first getter after a load or ClearRecords makes the copy and later ones share it. A change
  // made through one pointer is therefore seen by the next getter, while page_ keeps the values of
  // the file.
  if (handedOut_.empty()) handedOut_.push_back(page_);
  return handedOut_.back();
}

int CFunPageQueryerXml::GetFunVarRecords(std::map<unsigned, tagFlowVarRec*>* vars,
                                         std::map<unsigned, tagFlowGroupRec*>* groups) {
  if (!loaded_ || !vars || !groups) return 0;
  PageRecords& out = HandOut();
  // v refers to the map node itself, so its address holds until the copy is dropped. Entries go
  // into the caller's map by id: an equal id is replaced, others stay. Variables inside a Group
  // are reached through that group, not listed here.
  for (auto& [id, v] : out.vars) (*vars)[id] = &v;
  for (auto& [id, g] : out.groups) (*groups)[id] = &g;
  return 1;
}

int CFunPageQueryerXml::GetElemRecords(std::map<unsigned, tagFlowElemRec*>* elems) {
  // After a key list this gives 1 and adds nothing, since elems is empty then.
  if (!loaded_ || !elems) return 0;
  for (auto& [id, e] : HandOut().elems) (*elems)[id] = &e;
  return 1;
}

int CFunPageQueryerXml::GetKeyRecords(std::map<QString, tagParaKeyInfo*>& keys) {
  // Needs a key list: after a flow page it gives 0 and leaves keys alone.
  if (!loaded_ || !keyList_) return 0;
  for (auto& [name, k] : HandOut().keys) keys[name] = &k;
  return 1;
}

int CFunPageQueryerXml::LoadFunPage(const QString& page, const QString& folder) {
  // Everything is reset before the first check, so any failure below leaves no old page, no file
  // name and no records handed out earlier.
  loaded_ = false;
  keyList_ = false;
  fileName_.clear();
  page_ = PageRecords();
  handedOut_.clear();
  QString path = page;
  // With a folder, page is a bare name: p1 becomes p1.xml, while P1.XML stays as it is. Without
  // one, page is taken as the path unchanged.
  if (!folder.isEmpty()) {
    QString name = page;
    if (!name.endsWith(".xml", Qt::CaseInsensitive)) name += ".xml";
    // Tested after the suffix is added, so the check sees the exact component that JoinPath gets.
    if (!win::IsSafePathComponent(name)) {
      CLog::Instance()->Error(
          QString("flow page name \"%1\" is not a file name of the folder; nothing loaded").arg(page));
      return 0;
    }
    path = win::JoinPath(folder, name);
  }
  CXmlFile file;
  if (!file.Load(path)) return 0;
  CXmlReader rd(file);
  PageRecords read;
  // The root name alone chooses between the two kinds. A root that is neither goes on to
  // ExpectRoot, which is where it is refused.
  const bool keyList = std::strcmp(file.Root().name(), kKeyListRoot) == 0;
  if (keyList) {
    CAttrs root(rd, file.Root());
    root.Known({"device", "version"});
    root.Done();
    ReadKeyList(rd, file.Root(), read.keys);
  } else if (rd.ExpectRoot(kFunPageRoot)) {
    CAttrs root(rd, file.Root());
    root.Known({"name"});
    root.Done();
    // Assigning by id means that a later Var with the same id replaces the earlier one, unlike a
    // repeated key name, which is a fault. Groups and elements below behave alike.
    for (const tagFlowVarRec& v : ReadAll<tagFlowVarRec>(rd, file.Root().child("Variables"), "Var", ReadVar))
      read.vars[v.id] = v;
    auto groups =
        ReadAll<tagFlowGroupRec>(rd, file.Root(), "Group", [](CXmlReader& r, pugi::xml_node g, tagFlowGroupRec& rec) {
          CAttrs ga(r, g);
          ga.Known({"id", "type"});
          r.RequiredUnsigned(g, "id", rec.id);
          r.Unsigned(g, "type", rec.type);
          ga.Done();
          rec.vars = ReadAll<tagFlowVarRec>(r, g, "Var", ReadVar);
        });
    for (tagFlowGroupRec& g : groups) read.groups[g.id] = std::move(g);
    for (tagFlowElemRec& e : ReadAll<tagFlowElemRec>(rd, file.Root(), "Element", ReadElement))
      read.elems[e.id] = std::move(e);
  }
  // read reaches page_ only if rd saw no fault, so a partly read page is never kept.
  if (!Deliver(rd, std::move(read), &page_, keyList ? "the key list is not loaded" : "the flow page is not loaded"))
    return 0;
  fileName_ = file.Path();
  loaded_ = true;
  keyList_ = keyList;
  return 1;
}

}  // namespace

}  // namespace defstore

// The answer of a queryer that does not override it: no key list.
int IFunPageQueryer::GetKeyRecords(std::map<QString, tagParaKeyInfo*>&) { return 0; }

IFunPageQueryer* IQueryerCreater::CreateFunPageQueryer() {
  return Adopt(std::make_unique<defstore::CFunPageQueryerXml>());
}

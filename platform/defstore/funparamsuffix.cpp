// The parameter-definition queryer: the home-page file ("_IMainFace.xml"),
// the selector-link file ("_DYNAMIC.xml"), the PDO file ("_DPFuntion.xml")
// and the industry-application file ("_APP.xml").
#include <cstring>

#include "funparamcatalogxml.h"

namespace defstore {

namespace {

// Accepts the digits 0 to 9 alone, with no sign, space or prefix: "4096" passes, "0x1000" stops at
// the x, and an empty text is refused.
bool IsDecimal(const QString& t) {
  if (t.isEmpty()) return false;
  for (QChar c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

// A decimal register-address text of the PDO file.
void ReadDecimalAddress(CXmlReader& rd, pugi::xml_node n, const char* name, QString& out) {
  rd.RequiredText(n, name, out);
  // The digits are checked only if the attribute was read without fault, so that a missing address
  // is not reported a second time as a malformed one. The address stays text in the record.
  if (rd.Ok() && !IsDecimal(out)) rd.Fail(n, QString("attribute %1=\"%2\" is not a decimal address").arg(name, out));
}

// For a file whose root is of the wrong kind: logs the consequence and yields the 0 the caller
// returns, so refusing takes one statement.
int Refuse(CXmlReader& rd, const char* consequence) {
  rd.Report(consequence);
  return 0;
}

// Closes a read that got past the root check. As in the special file, it must be asked before the
// result is moved to the caller, but here each operation words its own consequence.
int Done(CXmlReader& rd, const char* consequence) {
  if (rd.Ok()) return 1;
  rd.Report(consequence);
  return 0;
}

}  // namespace

// ---- home page ------------------------------------------------------------------

int CFunParamCatalogXml::ReadMainFace(const char* list, std::vector<tagFCodeDefine>* codes) {
  if (!codes) return 0;
  CXmlReader rd(file_);
  if (!rd.ExpectRoot(kRootMainFace)) return Refuse(rd, "the home-page codes are not read");
  const pugi::xml_node sec = file_.Root().child(list);
  if (!sec) return 0;
  // Codes collect in a local list, so a fault in the last one leaves the caller's list as it was.
  std::vector<tagFCodeDefine> out;
  int count = 0;
  for (pugi::xml_node c : sec.children("Code")) {
    if (!rd.Count(c, count)) break;
    tagFCodeDefine d;
    rd.Text(c, "number", d.number);
    rd.Text(c, "name", d.name);
    rd.RequiredText(c, "address", d.remark);  // the register address travels as text
    rd.Int(c, "signed", d.signedFlag);
    rd.Int(c, "width", d.width);
    rd.Int(c, "default", d.defaultValue);
    rd.Int(c, "decimals", d.decimals);
    rd.Text(c, "unit", d.unit);
    rd.Int(c, "parse", d.parseKind);
    // The parsed number is dropped; the call is made for the fault it raises on a bad text. The
    // record's regAddr is not set here, so users of these codes must take the address from remark.
    unsigned address = 0;
    rd.Unsigned(c, "address", address);  // checks the text is an address
    // Depth 1 marks the outermost option level, from which ReadOptions counts its nesting limit.
    ReadOptions(rd, c, d.options, 1);
    if (!rd.Ok()) break;
    out.push_back(std::move(d));
  }
  if (!Done(rd, "the home-page codes are not used")) return 0;
  *codes = std::move(out);
  return 1;
}

int CFunParamCatalogXml::GetMainFaceMonitor(std::vector<tagFCodeDefine>* codes) { return ReadMainFace("Monitor", codes); }
int CFunParamCatalogXml::GetMainFaceControl(std::vector<tagFCodeDefine>* codes) { return ReadMainFace("Control", codes); }

// ---- selector links -----------------------------------------------------------------

int CFunParamCatalogXml::GetVariableFCodes(std::vector<tagVariableFCode>* links) {
  if (!links) return 0;
  CXmlReader rd(file_);
  if (!rd.ExpectRoot(kRootDynamic)) return Refuse(rd, "no selector link is read");
  std::vector<tagVariableFCode> out;
  int linkCount = 0;
  for (pugi::xml_node l : file_.Root().children("Link")) {
    if (!rd.Count(l, linkCount)) break;
    tagVariableFCode link;
    rd.RequiredInt(l, "kind", link.kind);
    rd.RequiredText(l, "selector", link.selectorNumber);
    rd.Int(l, "value", link.value);
    rd.Text(l, "remark", link.remark);
    int count = 0;
    for (pugi::xml_node c : l.children("Case")) {
      if (!rd.Count(c, count)) break;
      int v = 0;
      rd.RequiredInt(c, "value", v);
      // The value is read as an integer, so that a text which is no number counts as a fault, and
      // is then kept as decimal text: 7 becomes "7".
      link.selectorValues.push_back(QString::number(v));
    }
    count = 0;
    for (pugi::xml_node a : l.children("Affect")) {
      if (!rd.Count(a, count)) break;
      tagAffectFCode e;
      rd.RequiredText(a, "number", e.number);
      rd.Int(a, "kind", e.kind);
      rd.Int(a, "value", e.value);
      int texts = 0;
      for (pugi::xml_node t : a.children("Text")) {
        if (!rd.Count(t, texts)) break;
        // An element without content yields an empty string, not null, so it still takes its place
        // in the list and later texts keep their positions.
        const char* v = t.child_value();
        // The limit is applied to the UTF-8 bytes before any conversion, so a character encoded in
        // two bytes counts twice.
        if (std::strlen(v) > static_cast<size_t>(kMaxTextChars)) {
          rd.Fail(t, "text too long");
          break;
        }
        e.texts.push_back(QString::fromUtf8(v));
      }
      link.entries.push_back(std::move(e));
    }
    // A break in the loops above leaves only the innermost one. This test ends the outer loop too,
    // before a link with half its cases or entries is added.
    if (!rd.Ok()) break;
    out.push_back(std::move(link));
  }
  if (!Done(rd, "no selector link of the file is used")) return 0;
  *links = std::move(out);
  return 1;
}

// ---- PDO mappings -------------------------------------------------------------------

int CFunParamCatalogXml::ReadPDOCodes(const char* list, std::vector<tagPDOFCode>* codes) {
  if (!codes) return 0;
  CXmlReader rd(file_);
  if (!rd.ExpectRoot(kRootDPFunction)) return Refuse(rd, "no PDO code is read");
  const pugi::xml_node sec = file_.Root().child(list);
  if (!sec) return 0;
  std::vector<tagPDOFCode> out;
  int count = 0;
  for (pugi::xml_node c : sec.children("Code")) {
    if (!rd.Count(c, count)) break;
    tagPDOFCode p;
    rd.RequiredText(c, "number", p.number);
    ReadDecimalAddress(rd, c, "address", p.address);
    out.push_back(p);
  }
  if (!Done(rd, "no PDO code of the list is used")) return 0;
  *codes = std::move(out);
  return 1;
}

int CFunParamCatalogXml::ReadPDOGroups(const char* list, std::vector<tagPDOGroupDefine>* groups) {
  if (!groups) return 0;
  CXmlReader rd(file_);
  if (!rd.ExpectRoot(kRootDPFunction)) return Refuse(rd, "no PDO group is read");
  const pugi::xml_node sec = file_.Root().child(list);
  if (!sec) return 0;
  std::vector<tagPDOGroupDefine> out;
  int groupCount = 0;
  for (pugi::xml_node g : sec.children("Group")) {
    if (!rd.Count(g, groupCount)) break;
    tagPDOGroupDefine group;
    rd.RequiredInt(g, "key", group.key);
    int count = 0;
    for (pugi::xml_node e : g.children("Entry")) {
      if (!rd.Count(e, count)) break;
      tagPDOEntryDefine d;
      rd.RequiredInt(e, "key", d.key);
      rd.RequiredText(e, "number1", d.number1);
      ReadDecimalAddress(rd, e, "address1", d.address1);
      rd.Text(e, "number2", d.number2);
      // The second address is optional, but ReadDecimalAddress demands its attribute, so its
      // presence is tested first. If it is there, it must be decimal like the first. An entry may
      // have number2 without address2.
      if (e.attribute("address2")) ReadDecimalAddress(rd, e, "address2", d.address2);
      group.entries.push_back(d);
    }
    // Stops before a group whose entries were cut short by a fault is added.
    if (!rd.Ok()) break;
    out.push_back(std::move(group));
  }
  if (!Done(rd, "no PDO group of the list is used")) return 0;
  *groups = std::move(out);
  return 1;
}

// The four calls differ only in section name: the code lists and the group lists of each direction
// lie side by side under one root, and each call reads the file's tree afresh with its own reader.
int CFunParamCatalogXml::GetRPFunCodes(std::vector<tagPDOFCode>* codes) { return ReadPDOCodes("RxCodes", codes); }
int CFunParamCatalogXml::GetTPFunCodes(std::vector<tagPDOFCode>* codes) { return ReadPDOCodes("TxCodes", codes); }
int CFunParamCatalogXml::GetRPDOGroups(std::vector<tagPDOGroupDefine>* groups) { return ReadPDOGroups("RxPDO", groups); }
int CFunParamCatalogXml::GetTPDOGroups(std::vector<tagPDOGroupDefine>* groups) { return ReadPDOGroups("TxPDO", groups); }

// ---- industry applications -------------------------------------------------------------

int CFunParamCatalogXml::GetIndustryApp(std::vector<tagIndustryAppFCode>* apps) {
  if (!apps) return 0;
  CXmlReader rd(file_);
  if (!rd.ExpectRoot(kRootIndustryApp)) return Refuse(rd, "no industry application is read");
  std::vector<tagIndustryAppFCode> out;
  int count = 0;
  for (pugi::xml_node c : file_.Root().children("Code")) {
    if (!rd.Count(c, count)) break;
    tagIndustryAppFCode a;
    rd.RequiredText(c, "number", a.number);
    rd.Int(c, "app", a.appId);
    rd.Int(c, "value", a.value);
    // The result is flat: each record carries its own application id, and codes of different
    // applications follow one another in file order. A number may occur more than once, as nothing
    // here merges records.
    out.push_back(a);
  }
  if (!Done(rd, "no industry application of the file is used")) return 0;
  *apps = std::move(out);
  return 1;
}

}  // namespace defstore

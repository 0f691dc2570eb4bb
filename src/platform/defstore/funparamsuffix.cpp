// The parameter-definition queryer: the home-page file ("_IMainFace.xml"),
// the selector-link file ("_DYNAMIC.xml"), the PDO file ("_DPFuntion.xml")
// and the industry-application file ("_APP.xml").
#include <cstring>

#include "funparamcatalogxml.h"

namespace defstore {

namespace {

// Accepts a non-empty run of the digits 0 to 9 and nothing else: "4096" passes, while "0x10",
// "-5", " 7" and an empty text do not. Digits of other scripts are refused as well. No range is
// checked.
bool IsDecimal(const QString& t) {
  if (t.isEmpty()) return false;
  for (QChar c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

// A decimal register-address text of the PDO file.
void ReadDecimalAddress(CXmlReader& rd, pugi::xml_node n, const char* name, QString& out) {
  rd.RequiredText(n, name, out);
  // Ok is asked first so that a missing attribute, already a fault in RequiredText, does not get a
  // second message.
  if (rd.Ok() && !IsDecimal(out)) rd.Fail(n, QString("attribute %1=\"%2\" is not a decimal address").arg(name, out));
}

// The root element must be `root`; logs the fault otherwise.
bool CheckRoot(CXmlReader& rd, const char* root, const char* consequence) {
  if (rd.ExpectRoot(root)) return true;
  rd.Report(consequence);
  return false;
}

}  // namespace

// ---- home page ------------------------------------------------------------------

int CFunParamCatalogXml::ReadMainFace(const char* list, std::vector<tagFCodeDefine>* codes) {
  if (!codes) return 0;
  CXmlReader rd(file_);
  if (!CheckRoot(rd, kRootMainFace, "the home-page codes are not read")) return 0;
  const pugi::xml_node sec = file_.Root().child(list);
  if (!sec) return 0;
  auto out = ReadEach<tagFCodeDefine>(rd, sec, "Code", [&](pugi::xml_node c, tagFCodeDefine& d) {
    rd.Text(c, "number", d.number);
    rd.Text(c, "name", d.name);
    rd.RequiredText(c, "address", d.remark);  // the register address travels as text
    unsigned address = 0;
    // The number itself is thrown away; a bad address fails the whole section, so no code with one
    // reaches the caller.
    rd.Unsigned(c, "address", address);  // checks that the text is an address
    rd.Int(c, "signed", d.signedFlag);
    rd.Int(c, "width", d.width);
    rd.Int(c, "default", d.defaultValue);
    rd.Int(c, "decimals", d.decimals);
    rd.Text(c, "unit", d.unit);
    rd.Int(c, "parse", d.parseKind);
    ReadOptions(rd, c, d.options, 1);
  });
  return Deliver(rd, std::move(out), codes, "the home-page codes are not used");
}

// Monitor and Control hold Code elements of the same form, so the two calls differ just in the
// section they name.
int CFunParamCatalogXml::GetMainFaceMonitor(std::vector<tagFCodeDefine>* codes) {
  return ReadMainFace("Monitor", codes);
}
int CFunParamCatalogXml::GetMainFaceControl(std::vector<tagFCodeDefine>* codes) {
  return ReadMainFace("Control", codes);
}

// ---- selector links -----------------------------------------------------------------

int CFunParamCatalogXml::GetVariableFCodes(std::vector<tagVariableFCode>* links) {
  if (!links) return 0;
  CXmlReader rd(file_);
  if (!CheckRoot(rd, kRootDynamic, "no selector link is read")) return 0;
  // Links stand directly under the root, so there is no section to look up. The nested ReadEach
  // calls share rd with the outer one, so a fault in any Case, Affect or Text rejects all links of
  // the file.
  auto out = ReadEach<tagVariableFCode>(rd, file_.Root(), "Link", [&](pugi::xml_node l, tagVariableFCode& link) {
    rd.RequiredInt(l, "kind", link.kind);
    rd.RequiredText(l, "selector", link.selectorNumber);
    rd.Int(l, "value", link.value);
    rd.Text(l, "remark", link.remark);
    // The case values must be integers in the file but are kept as decimal text: value="3" becomes
    // "3".
    for (int v : ReadEach<int>(rd, l, "Case", [&](pugi::xml_node c, int&value) { rd.RequiredInt(c, "value", value); }))
      link.selectorValues.push_back(QString::number(v));
    link.entries = ReadEach<tagAffectFCode>(rd, l, "Affect", [&](pugi::xml_node a, tagAffectFCode& e) {
      rd.RequiredText(a, "number", e.number);
      rd.Int(a, "kind", e.kind);
      rd.Int(a, "value", e.value);
      for (const QString& t : ReadEach<QString>(rd, a, "Text", [&](pugi::xml_node t, QString&text) {
             const char* v = t.child_value();
             // The length is taken in UTF-8 bytes before decoding, and exactly kMaxTextChars bytes
             // still pass. An empty Text element gives an empty string, which is a valid entry.
             if (std::strlen(v) > static_cast<size_t>(kMaxTextChars)) rd.Fail(t, "text too long");
             else text = QString::fromUtf8(v);
           }))
        e.texts.push_back(t);
    });
  });
  return Deliver(rd, std::move(out), links, "no selector link of the file is used");
}

// ---- PDO mappings -------------------------------------------------------------------

int CFunParamCatalogXml::ReadPDOCodes(const char* list, std::vector<tagPDOFCode>* codes) {
  if (!codes) return 0;
  CXmlReader rd(file_);
  if (!CheckRoot(rd, kRootDPFunction, "no PDO code is read")) return 0;
  const pugi::xml_node sec = file_.Root().child(list);
  if (!sec) return 0;
  // Both attributes are required, and the address must be plain decimal digits although it is
  // stored as text. One bad address rejects the whole list.
  auto out = ReadEach<tagPDOFCode>(rd, sec, "Code", [&](pugi::xml_node c, tagPDOFCode& p) {
    rd.RequiredText(c, "number", p.number);
    ReadDecimalAddress(rd, c, "address", p.address);
  });
  return Deliver(rd, std::move(out), codes, "no PDO code of the list is used");
}

int CFunParamCatalogXml::ReadPDOGroups(const char* list, std::vector<tagPDOGroupDefine>* groups) {
  if (!groups) return 0;
  CXmlReader rd(file_);
  if (!CheckRoot(rd, kRootDPFunction, "no PDO group is read")) return 0;
  const pugi::xml_node sec = file_.Root().child(list);
  if (!sec) return 0;
  // Groups and their entries are read in one pass with the same rd. A fault in one entry therefore
  // rejects the full list of groups, not just its own group.
  auto out = ReadEach<tagPDOGroupDefine>(rd, sec, "Group", [&](pugi::xml_node g, tagPDOGroupDefine& group) {
    rd.RequiredInt(g, "key", group.key);
    group.entries = ReadEach<tagPDOEntryDefine>(rd, g, "Entry", [&](pugi::xml_node e, tagPDOEntryDefine& d) {
      rd.RequiredInt(e, "key", d.key);
      rd.RequiredText(e, "number1", d.number1);
      ReadDecimalAddress(rd, e, "address1", d.address1);
      rd.Text(e, "number2", d.number2);
      // The second number and address are optional. The attribute is tested first because
      // ReadDecimalAddress demands a value: without address2 the field stays as it is, but
      // address2="" is a fault.
      if (e.attribute("address2")) ReadDecimalAddress(rd, e, "address2", d.address2);
    });
  });
  return Deliver(rd, std::move(out), groups, "no PDO group of the list is used");
}

// The Rx and Tx lists have the same form. Code lists and PDO groups are separate sections of one
// file, and each may be missing on its own, which answers 0 for that call alone.
int CFunParamCatalogXml::GetRPFunCodes(std::vector<tagPDOFCode>* codes) { return ReadPDOCodes("RxCodes", codes); }
int CFunParamCatalogXml::GetTPFunCodes(std::vector<tagPDOFCode>* codes) { return ReadPDOCodes("TxCodes", codes); }
int CFunParamCatalogXml::GetRPDOGroups(std::vector<tagPDOGroupDefine>* groups) {
  return ReadPDOGroups("RxPDO", groups);
}
int CFunParamCatalogXml::GetTPDOGroups(std::vector<tagPDOGroupDefine>* groups) {
  return ReadPDOGroups("TxPDO", groups);
}

// ---- industry applications -------------------------------------------------------------

int CFunParamCatalogXml::GetIndustryApp(std::vector<tagIndustryAppFCode>* apps) {
  if (!apps) return 0;
  CXmlReader rd(file_);
  if (!CheckRoot(rd, kRootIndustryApp, "no industry application is read")) return 0;
  // Code elements stand directly under the root here. Only the number is required; app and value
  // keep their initial values when absent.
  auto out = ReadEach<tagIndustryAppFCode>(rd, file_.Root(), "Code", [&](pugi::xml_node c, tagIndustryAppFCode& a) {
    rd.RequiredText(c, "number", a.number);
    rd.Int(c, "app", a.appId);
    rd.Int(c, "value", a.value);
  });
  return Deliver(rd, std::move(out), apps, "no industry application of the file is used");
}

}  // namespace defstore

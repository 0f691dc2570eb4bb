/*
 * Turns catalogue XML elements into the structures for models, links, versions, appendices and
 * module selections. CAttrs reads the attributes of one element and remembers the names it was
 * asked for; Done then hands the remaining ones to the reader as unknown, so it must come after
 * the last read. Problems are reported to the shared CXmlReader instead of being returned, so
 * results count only while that reader is Ok.
 */
#include "catalogxml.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "win/paths.h"

namespace defstore {

bool CAttrs::Present(const char* name, bool required) {
  // Recorded before the lookup and for optional names too, so that Done accepts every attribute
  // that was asked for.
  known_.push_back(QString::fromLatin1(name));
  if (node_.attribute(name)) return true;
  if (required) rd_.Fail(node_, QString("attribute %1 is missing").arg(name));
  return false;
}

void CAttrs::Int(const char* name, int& out, bool required) {
  // An absent optional attribute leaves out untouched, so the value the caller put there serves as
  // the default.
  if (Present(name, required)) rd_.Int(node_, node_.attribute(name), out);
}

void CAttrs::Double(const char* name, double& out, bool required) {
  if (!Present(name, required)) return;
  const char* s = node_.attribute(name).value();
  if (!ParseDouble(s, out))
    rd_.Fail(node_, QString("attribute %1=\"%2\" is not a number").arg(name, QString::fromUtf8(s)));
}

void CAttrs::Text(const char* name, QString& out, bool required) {
  if (!Present(name, required)) return;
  if (required) rd_.RequiredText(node_, name, out);
  else rd_.Text(node_, node_.attribute(name), out);
}

// For texts that become part of a path. The value is read into a local and reaches out only after
// the check, so a refused name is never stored. Only an optional attribute may be empty without
// being checked.
void CAttrs::Name(const char* name, QString& out, bool required) {
  if (!Present(name, required)) return;
  QString value;
  rd_.Text(node_, node_.attribute(name), value);
  if (!rd_.Ok()) return;
  if (value.isEmpty() && !required) {
    out = value;
    return;
  }
  if (!win::IsSafePathComponent(value)) {
    rd_.Fail(node_, QString("attribute %1=\"%2\" is not a plain name (it becomes part of a path)").arg(name, value));
    return;
  }
  out = value;
}

// Marks names as expected without reading them, so that Done does not report them.
void CAttrs::Known(std::initializer_list<const char*> names) {
  for (const char* n : names) known_.push_back(QString::fromLatin1(n));
}

void CAttrs::Done() {
  for (pugi::xml_attribute a : node_.attributes()) {
    const QString n = QString::fromUtf8(a.name());
    if (std::find(known_.begin(), known_.end(), n) == known_.end()) rd_.Unknown(node_, a);
  }
}

QString ReadElementText(CXmlReader& rd, pugi::xml_node n) {
  // Refuses nested elements first, since child_value below would silently leave them out.
  for (pugi::xml_node c : n.children())
    if (c.type() == pugi::node_element) {
      rd.Fail(c, "a text element holds no elements");
      return {};
    }
  const char* s = n.child_value();
  const size_t len = std::strlen(s);
  // The test counts bytes and runs before the conversion. Were the limit 10, 41 bytes would need
  // at least 11 characters and be refused; up to 40 bytes pass, however many characters they hold.
  if (len > static_cast<size_t>(kMaxTextChars) * 4) {  // at most four UTF-8 bytes a character
    rd.Fail(n, QString("a text is longer than %1 characters").arg(kMaxTextChars));
    return {};
  }
  return QString::fromUtf8(s, static_cast<qsizetype>(len)).trimmed();
}

QStringList ReadTextList(CXmlReader& rd, pugi::xml_node parent, const char* tag) {
  QStringList out;
  int count = 0;
  for (pugi::xml_node n : parent.children(tag)) {
    if (!rd.Count(n, count)) break;
    // No attribute is asked for, so whatever the element carries is reported as unknown.
    CAttrs(rd, n).Done();
    out.push_back(ReadElementText(rd, n));
    if (!rd.Ok()) break;
  }
  return out;
}

void ReadCommDescription(CXmlReader& rd, pugi::xml_node comm, _CommDescription_& out) {
  CAttrs a(rd, comm);
  a.Int("type", out.nType, CAttrs::kRequired);
  a.Text("name", out.strName);
  a.Int("value", out.nValue);
  a.Text("format", out.strFormat);
  a.Text("usbText", out.strUsbText);
  // Read through an int because CAttrs::Int fills an int while the field is one byte; the field's
  // present value is the default.
  int count = out.byCanCount;
  a.Int("canCount", count);
  a.Int("canNode", out.nCanNode);
  a.Text("canAdapter", out.strCanAdapter);
  a.Done();
  constexpr int kMaxCanCount = 255;  // one byte
  // Tested before the narrowing, which would turn 256 into 0 unnoticed. The cast runs even after a
  // failure, so the stored byte means nothing unless the reader is Ok.
  if (count < 0 || count > kMaxCanCount) rd.Fail(comm, QString("canCount %1 is not a byte").arg(count));
  out.byCanCount = static_cast<std::uint8_t>(count);
  if (out.nType < kCommDescSerial || out.nType > kCommDescCan)
    rd.Fail(comm, QString("link type %1 is none of 1 serial, 2 TCP, 3 USB, 4 CAN").arg(out.nType));
  out.ports = ReadTextList(rd, comm, "Port");
  out.bauds = ReadTextList(rd, comm, "Baud");
  out.usbAddresses = ReadTextList(rd, comm, "UsbAddress");
  out.canBitRates = ReadTextList(rd, comm, "BitRate");
  out.canTimings = ReadTextList(rd, comm, "Timing");
  out.canAdapterModels = ReadTextList(rd, comm, "AdapterModel");
  // The list reads above pick children by tag and pass over others, so this extra loop catches
  // misplaced elements. A new list needs its tag both in a read above and in kLists.
  for (pugi::xml_node c : comm.children()) {
    if (c.type() != pugi::node_element) continue;
    static const char* const kLists[] = {"Port", "Baud", "UsbAddress", "BitRate", "Timing", "AdapterModel"};
    if (std::none_of(std::begin(kLists), std::end(kLists),
                     [&](const char* t) { return std::strcmp(t, c.name()) == 0; }))
      rd.Fail(c, "not an element of <Comm>");
  }
}

// Reads one module choice. Type, detail, equipment and version go through Name because they become
// path parts, while the other texts are taken without that check. The flag is range-checked as an
// int before it is cut to a byte, as with canCount.
void ReadSelModel(CXmlReader& rd, pugi::xml_node n, _SelModelInfo& out) {
  CAttrs a(rd, n);
  int flag = out.byFlag;
  a.Int("flag", flag);
  a.Int("auto", out.nAutoCount);
  a.Int("value", out.nValue);
  a.Int("kind", out.nNodeKind, CAttrs::kRequired);
  a.Text("address", out.strDefaultAddress);
  a.Name("type", out.strType);
  a.Name("detail", out.strDetail, CAttrs::kRequired);
  a.Text("catalogue", out.strCatalogueText);
  a.Name("equipment", out.strEquipment, CAttrs::kRequired);
  a.Text("model", out.strModel);
  a.Text("lowVersion", out.strLowVersion);
  a.Name("version", out.strVersion);
  a.Text("display", out.strDisplayText);
  a.Text("picture", out.strPicturePath);
  a.Done();
  constexpr int kMaxByte = 255;
  if (flag < 0 || flag > kMaxByte) rd.Fail(n, QString("flag %1 is not a byte").arg(flag));
  out.byFlag = static_cast<BYTE>(flag);
  constexpr int kLastNodeKind = 2;  // 0 integration, 1 cascade, 2 module
  if (out.nNodeKind < 0 || out.nNodeKind > kLastNodeKind)
    rd.Fail(n, QString("kind %1 is none of 0 integration, 1 cascade, 2 module").arg(out.nNodeKind));
  if (out.nAutoCount < 0) rd.Fail(n, "auto is negative");
}

namespace {

void ReadVersion(CXmlReader& rd, pugi::xml_node n, _DeviceVersionInfo_& v) {
  CAttrs a(rd, n);
  a.Double("low", v.dLowVersion, CAttrs::kRequired);
  a.Double("high", v.dHighVersion, CAttrs::kRequired);
  a.Double("version", v.dVersion, CAttrs::kRequired);
  a.Name("text", v.strVersion, CAttrs::kRequired);
  a.Name("funcCode", v.strFuncCodeVersion, CAttrs::kRequired);
  a.Name("funcInfo", v.strFuncInfoVersion, CAttrs::kRequired);
  a.Int("value1", v.nValue1);
  a.Int("value2", v.nValue2);
  a.Done();
  int count = 0;
  for (pugi::xml_node item : n.children("Item")) {
    if (!rd.Count(item, count)) return;
    QString first, second;
    CAttrs ia(rd, item);
    ia.Text("first", first);
    ia.Text("second", second);
    ia.Done();
    // Both lists grow by one for each Item, with an empty string for an absent attribute, so equal
    // indexes belong to the same Item.
    v.list1.append(first);
    v.list2.append(second);
  }
}

void ReadDeviceAppendix(CXmlReader& rd, pugi::xml_node n, _DeviceExAppendix_& x) {
  CAttrs a(rd, n);
  a.Int("value", x.nValue);
  a.Text("text1", x.strText1);
  a.Text("text2", x.strText2);
  a.Done();
  x.list = ReadTextList(rd, n, "Text");
}

}  // namespace

void ReadCatalogueModel(CXmlReader& rd, pugi::xml_node n, CatalogueModel& out) {
  int comms = 0;
  // The first pass checks the tags of all children and reads the <Comm>; the passes below collect
  // the other kinds by tag. A new kind of child must be added to the tag check here as well as
  // read below.
  for (pugi::xml_node c : n.children()) {
    if (c.type() != pugi::node_element) continue;
    const std::string tag = c.name();
    if (tag == "Comm") {
      // A second <Comm> is refused before it can overwrite the first.
      if (++comms > 1) {
        rd.Fail(c, "a model has one <Comm>");
        return;
      }
      ReadCommDescription(rd, c, out.comm);
      // Lets the caller tell a model without a <Comm> from one whose link has default values.
      out.hasComm = true;
    } else if (tag != "Version" && tag != "Appendix" && tag != "Variable" && tag != "ModuleModel") {
      rd.Fail(c, QString("<%1> does not belong in a catalogue model").arg(QString::fromUtf8(c.name())));
      return;
    }
    // Stops at the first failed child, so no lists are read for a model already refused.
    if (!rd.Ok()) return;
  }
  out.versions = ReadAll<_DeviceVersionInfo_>(rd, n, "Version", ReadVersion);
  out.appendices = ReadAll<_DeviceExAppendix_>(rd, n, "Appendix", ReadDeviceAppendix);
  int count = 0;
  // Read by hand, as each element yields a single string; the numbers keep the order of the
  // document.
  for (pugi::xml_node v : n.children("Variable")) {
    if (!rd.Count(v, count)) return;
    QString number;
    CAttrs a(rd, v);
    a.Text("number", number, CAttrs::kRequired);
    a.Done();
    out.variables.append(number);
  }
  out.selModels = ReadAll<_SelModelInfo>(rd, n, "ModuleModel", ReadSelModel);
}

}  // namespace defstore

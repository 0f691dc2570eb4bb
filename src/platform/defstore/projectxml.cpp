/*
 * Turns model records, link addresses, appendix entries and lists of numbers into pugixml elements
 * and back, and clears away the leftovers of broken saves. The write functions put attributes or
 * children on the node they are given; the read functions take the same names back and report
 * faults to a CXmlReader. The two sides are tied by those names alone, so an attribute renamed in
 * one must be renamed in the other. A record may be partly filled when a read fails, so the
 * reader's state decides whether the result can be used. The clean-up works on the project's
 * folder, not on XML.
 */
#include "projectxml.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <string>

#include "catalogxml.h"
#include "log/log.h"

namespace defstore {

namespace {

constexpr int kMaxByte = 255;

// The random part the save's writer (QSaveFile) appends to the file name
// after a dot: six letters or digits.
constexpr int kSaveTemporarySuffixChars = 6;

// For the five characters of a.xml a candidate needs 5 + 1 + 6 = 12, so a.xml.Ab12Cd passes and
// a.xml.bak, with 9, does not.
bool IsSaveTemporaryOf(const QString& candidate, const QString& fileName) {
  if (candidate.size() != fileName.size() + 1 + kSaveTemporarySuffixChars) return false;
  // The length check above guarantees that there is a character at index fileName.size().
  if (!candidate.startsWith(fileName) || candidate[fileName.size()] != '.') return false;
  for (qsizetype i = fileName.size() + 1; i < candidate.size(); ++i) {
    const char16_t c = candidate[i].unicode();
    // Plain ASCII ranges, because QChar's own letter test would also accept letters of other
    // scripts.
    const bool alnum = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    if (!alnum) return false;
  }
  return true;
}

void SetText(pugi::xml_node n, const char* name, const QString& v) {
  // An empty text gets no attribute, so the file does not tell an empty text from one that was
  // never set.
  if (!v.isEmpty()) n.append_attribute(name).set_value(v.toUtf8().constData());
}

void SetInt(pugi::xml_node n, const char* name, long long v) {
  n.append_attribute(name).set_value(QByteArray::number(v).constData());
}

// Reads through an int so that the range can be checked before narrowing. A value of 300 is
// reported and leaves out as it was, where a bare cast would store 300 - 256 = 44.
void ReadByte(CXmlReader& rd, CAttrs& a, pugi::xml_node n, const char* name, BYTE& out) {
  int v = out;
  a.Int(name, v);
  if (v < 0 || v > kMaxByte) rd.Fail(n, QString("%1=%2 is not a byte").arg(name).arg(v));
  else out = static_cast<BYTE>(v);
}

}  // namespace

QString DoubleText(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

// The numbers are written whatever their value, while texts that go through SetText are left out
// when empty.
void WriteModel(pugi::xml_node n, const _DeviceModel& m) {
  SetInt(n, "flag", m.byFlag);
  n.append_attribute("low").set_value(DoubleText(m.dLowVersion).toUtf8().constData());
  n.append_attribute("high").set_value(DoubleText(m.dHighVersion).toUtf8().constData());
  n.append_attribute("version").set_value(DoubleText(m.dVersion).toUtf8().constData());
  SetText(n, "text", m.strText);
  SetText(n, "equipment", m.strEquipment);
  SetText(n, "model", m.strModel);
  SetText(n, "detail", m.strDetail);
  SetText(n, "type", m.strType);
  SetText(n, "versionText", m.strVersion);
  SetText(n, "freeText", m.strFreeText);
  SetText(n, "address", m.strAddress);
  SetText(n, "funcInfo", m.strFuncInfoVersion);
  SetText(n, "funcCode", m.strFuncCodeVersion);
  // Unlike the texts above, the group name is written even when it is empty.
  n.append_attribute("groupName").set_value(m.strGroupName.toUtf8().constData());
  // An empty entry still gets its own element, so the number and order of entries in the file
  // match the list.
  for (const QString& t : m.list1) n.append_child("Text1").text().set(t.toUtf8().constData());
  for (const QString& t : m.list2) n.append_child("Text2").text().set(t.toUtf8().constData());
}

void ReadModel(CXmlReader& rd, pugi::xml_node n, _DeviceModel& m) {
  CAttrs a(rd, n);
  ReadByte(rd, a, n, "flag", m.byFlag);
  a.Double("low", m.dLowVersion);
  a.Double("high", m.dHighVersion);
  a.Double("version", m.dVersion);
  a.Text("text", m.strText);
  a.Text("equipment", m.strEquipment);
  a.Text("model", m.strModel);
  a.Text("detail", m.strDetail);
  a.Text("type", m.strType);
  a.Text("versionText", m.strVersion);
  a.Text("freeText", m.strFreeText);
  a.Text("address", m.strAddress);
  a.Text("funcInfo", m.strFuncInfoVersion);
  a.Text("funcCode", m.strFuncCodeVersion);
  a.Text("groupName", m.strGroupName);
  a.Done();
  // The two list reads below ask for their own tags by name, so a child with another tag is looked
  // for here. Nodes that are not elements, such as XML comments, are passed over.
  for (pugi::xml_node c : n.children()) {
    if (c.type() != pugi::node_element) continue;
    const std::string tag = c.name();
    if (tag != "Text1" && tag != "Text2") rd.Fail(c, "a <Model> holds only <Text1> and <Text2>");
  }
  // Both lists are replaced, not extended, so entries that m held before are gone.
  m.list1 = ReadTextList(rd, n, "Text1");
  m.list2 = ReadTextList(rd, n, "Text2");
}

// Writes the serial, TCP and CAN settings together whatever nType says, so settings of the link
// types not in use survive a save as well.
void WriteComm(pugi::xml_node n, const _Comm_Address_& c) {
  SetInt(n, "type", c.nType);
  SetText(n, "comText", c.strComText);
  SetInt(n, "comValue", c.nComValue);
  SetText(n, "comText2", c.strComText2);
  SetInt(n, "port", c.nComPort);
  SetInt(n, "baud", c.nBaudRate);
  SetInt(n, "dataBits", c.nDataBits);
  SetInt(n, "parity", c.nParity);
  SetInt(n, "stopBits", c.nStopBits);
  SetText(n, "ip", c.tcpAddr.strIP);
  SetInt(n, "tcpPort", c.tcpAddr.nPort);
  SetText(n, "tcpText", c.tcpAddr.strText);
  SetInt(n, "tcpValue", c.tcpAddr.nValue);
  SetInt(n, "canType", c.eCanDevType);
  SetText(n, "canModel", c.strCanModel);
  SetInt(n, "canIndex", c.nCanDevIndex);
  SetInt(n, "canChannel", c.nCanChannel);
  SetInt(n, "canRate", c.canBaudrate.nRateKbps);
  SetInt(n, "canByte0", c.canBaudrate.bytes[0]);
  SetInt(n, "canByte1", c.canBaudrate.bytes[1]);
  SetInt(n, "canByte2", c.canBaudrate.bytes[2]);
  SetInt(n, "canByte3", c.canBaudrate.bytes[3]);
  SetInt(n, "node", c.nNode);
}

void ReadComm(CXmlReader& rd, pugi::xml_node n, _Comm_Address_& c) {
  CAttrs a(rd, n);
  a.Int("type", c.nType);
  a.Text("comText", c.strComText);
  a.Int("comValue", c.nComValue);
  a.Text("comText2", c.strComText2);
  a.Int("port", c.nComPort);
  a.Int("baud", c.nBaudRate);
  a.Int("dataBits", c.nDataBits);
  a.Int("parity", c.nParity);
  a.Int("stopBits", c.nStopBits);
  a.Text("ip", c.tcpAddr.strIP);
  a.Int("tcpPort", c.tcpAddr.nPort);
  a.Text("tcpText", c.tcpAddr.strText);
  a.Int("tcpValue", c.tcpAddr.nValue);
  // The enum value passes through a plain int for the read and is cast back. The int starts from
  // the current value, so that is what returns if the read leaves it alone.
  int canType = c.eCanDevType;
  a.Int("canType", canType);
  c.eCanDevType = static_cast<_ECanDevType>(canType);
  a.Text("canModel", c.strCanModel);
  a.Int("canIndex", c.nCanDevIndex);
  a.Int("canChannel", c.nCanChannel);
  a.Int("canRate", c.canBaudrate.nRateKbps);
  // The four bytes need the range check of ReadByte, which a plain Int read would not give them.
  ReadByte(rd, a, n, "canByte0", c.canBaudrate.bytes[0]);
  ReadByte(rd, a, n, "canByte1", c.canBaudrate.bytes[1]);
  ReadByte(rd, a, n, "canByte2", c.canBaudrate.bytes[2]);
  ReadByte(rd, a, n, "canByte3", c.canBaudrate.bytes[3]);
  a.Int("node", c.nNode);
  a.Done();
}

// The three texts are written even when empty, so an entry shows its full set of attributes.
void WriteAppendix(pugi::xml_node parent, const std::vector<_ExAppendixInfo_>& list) {
  for (const _ExAppendixInfo_& x : list) {
    pugi::xml_node n = parent.append_child("Appendix");
    n.append_attribute("text1").set_value(x.strText1.toUtf8().constData());
    n.append_attribute("text2").set_value(x.strText2.toUtf8().constData());
    n.append_attribute("text3").set_value(x.strText3.toUtf8().constData());
  }
}

std::vector<_ExAppendixInfo_> ReadAppendix(CXmlReader& rd, pugi::xml_node parent) {
  return ReadAll<_ExAppendixInfo_>(rd, parent, "Appendix", [](CXmlReader& r, pugi::xml_node n, _ExAppendixInfo_& x) {
    CAttrs a(r, n);
    a.Text("text1", x.strText1);
    a.Text("text2", x.strText2);
    a.Text("text3", x.strText3);
    a.Done();
  });
}

void WriteNumbers(pugi::xml_node parent, const char* tag, const QStringList& numbers) {
  for (const QString& number : numbers)
    parent.append_child(tag).append_attribute("number").set_value(number.toUtf8().constData());
}

// Stops at the first fault and returns the numbers gathered so far. A short list is therefore no
// sign of success; the caller has to ask the reader.
QStringList ReadNumbers(CXmlReader& rd, pugi::xml_node parent, const char* tag) {
  QStringList out;
  int count = 0;
  for (pugi::xml_node n : parent.children(tag)) {
    if (!rd.Count(n, count)) break;
    QString number;
    CAttrs a(rd, n);
    a.Text("number", number, CAttrs::kRequired);
    a.Done();
    // Checked before the append, so an entry whose attributes failed does not reach the list.
    if (!rd.Ok()) break;
    out.append(number);
  }
  return out;
}

// Must not run while a save of the same path is under way, because that save's temporary has the
// same form of name and would be removed too.
void RemoveStaleSaveTemporaries(const QString& path) {
  const QFileInfo file(path);
  const QString fileName = file.fileName();
  // With an empty name the pattern shrinks to a dot and six letters or digits, which a file such
  // as .config would match and be deleted.
  if (fileName.isEmpty()) return;
  const QDir folder = file.absoluteDir();
  // No name filter: a project's name may hold the filter's wildcard characters.
  const QStringList candidates = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
  for (const QString& name : candidates) {
    if (!IsSaveTemporaryOf(name, fileName)) continue;
    const QString stale = folder.filePath(name);
    // A file that cannot be removed is logged and the loop goes on to the next one.
    if (QFile::remove(stale))
      CLog::Instance()->Info("removed %s, left by a save of %s that did not finish", qUtf8Printable(stale),
                             qUtf8Printable(fileName));
    else
      CLog::Instance()->Error("%s, left by a save of %s that did not finish, cannot be removed", qUtf8Printable(stale),
                              qUtf8Printable(fileName));
  }
}

}  // namespace defstore

// The parameter-definition queryer: the special file ("_SPECIAL.xml") and its
// language file ("_SPECIAL_<language file>").
//
// Every operation reads one section of the file. A missing section answers 0
// and leaves the records as they are; a faulty one is logged, answers 0 and
// also leaves them as they are.
#include "funparamcatalogxml.h"
#include "log/log.h"

namespace defstore {

namespace {

constexpr char kNotUsed[] = "the section is not used";

// The named section of a file of the given root kind; null (and a logged
// fault when the root is wrong) otherwise.
pugi::xml_node Section(CXmlReader& rd, const CXmlFile& file, const char* root, const char* name) {
  // A wrong root leaves the reader in a failed state, which GetTermsStatus checks before it looks
  // for its second section.
  if (!rd.ExpectRoot(root)) {
    rd.Report("the section is not read");
    return {};
  }
  return file.Root().child(name);
}

std::vector<tagTermsStatusFCode> ReadTermsList(CXmlReader& rd, pugi::xml_node list) {
  return ReadEach<tagTermsStatusFCode>(rd, list, "State", [&](pugi::xml_node s, tagTermsStatusFCode& t) {
    rd.RequiredText(s, "number", t.number);
    rd.RequiredInt(s, "kind", t.kind);
    rd.Int(s, "value", t.value);
    rd.Int(s, "function", t.firstFunction);
  });
}

// Fills the fields shared by the run status and the two fault entries. A null node leaves the
// entry untouched, and present is set only for an element that exists.
void ReadStatusEntry(CXmlReader& rd, pugi::xml_node n, tagStatusEntry& e) {
  if (!n) return;
  e.present = true;
  rd.Text(n, "number", e.number);
  rd.RequiredUnsigned(n, "address", e.regAddr);
  rd.Int(n, "kind", e.kind);
  // This must come before the read: Int leaves the variable alone when the attribute is missing,
  // so offset="2" gives 2 and no offset gives 0.
  e.digitOffset = 0;  // a named entry's field starts at the lowest digit unless it says otherwise
  rd.Int(n, "offset", e.digitOffset);
  rd.Int(n, "count", e.digitCount);
}

// Texts by position: <tag index="i" textAttr="..."/> children into `texts`,
// which has one slot per entry of the definition.
void ReadIndexedTexts(CXmlReader& rd, pugi::xml_node list, const char* tag, const char* textAttr, QStringList& texts) {
  // Slots are chosen by the index attribute, not by the order of the children, so a language file
  // may leave entries out or list them in another order. With three slots, index 2 fills the last
  // one and index 3 is logged and skipped.
  int count = 0;
  for (pugi::xml_node v : list.children(tag)) {
    if (!rd.Count(v, count)) return;
    int index = -1;
    rd.RequiredInt(v, "index", index);
    // A missing or malformed index is a fault and ends the reading. An index out of range is only
    // skipped, so the other texts of the list still count.
    if (!rd.Ok()) return;
    if (index < 0 || index >= texts.size()) {
      CLog::Instance()->Debug("%s: <%s index=\"%d\"> names no entry of the definition; not used",
                              qUtf8Printable(rd.Path()), tag, index);
      continue;
    }
    rd.Text(v, textAttr, texts[index]);
  }
}

std::vector<tagErrorInfo> ReadErrorList(CXmlReader& rd, pugi::xml_node list, const char* tag) {
  return ReadEach<tagErrorInfo>(rd, list, tag, [&](pugi::xml_node f, tagErrorInfo& e) {
    rd.RequiredInt(f, "code", e.code);
    rd.Text(f, "name", e.name);
    rd.Text(f, "cause", e.cause);
    rd.Text(f, "remedy", e.remedy);
  });
}

// Applies `apply(node, record)` for every <tag> child to each record of the list with the child's id.
template <class T, class Apply>
void TextsById(CXmlReader& rd, pugi::xml_node sec, const char* tag, std::vector<T>& records, Apply apply) {
  // Matching is by id, so order does not matter. Every record with the id gets the texts, and an
  // id that no record has is passed over without a log entry.
  int count = 0;
  for (pugi::xml_node n : sec.children(tag)) {
    if (!rd.Count(n, count)) return;
    int id = 0;
    rd.RequiredInt(n, "id", id);
    for (T& r : records)
      if (r.id == id) apply(n, r);
    // This is checked after the records, so apply may have run with a faulty id or stopped halfway
    // through a record. That is why the caller passes a working copy and hands it over through
    // Deliver.
    if (!rd.Ok()) return;
  }
}

}  // namespace

// ---- special file -----------------------------------------------------------------

int CFunParamCatalogXml::GetTermsStatus(std::vector<tagTermsStatusFCode>* states,
                                        std::vector<tagTermsStatusFCode>* funStates) {
  if (!states || !funStates) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node s = Section(rd, file_, kRootSpecial, "TermsStatus");
  const pugi::xml_node f = rd.Ok() ? file_.Root().child("TermsFunStatus") : pugi::xml_node();
  // One section is enough. If only TermsStatus exists, b is empty and funStates is emptied on
  // success; the same holds for states the other way round.
  if (!s && !f) return 0;
  // Both lists are read before the first is handed over. They share rd, so a fault in either one
  // makes Deliver refuse and neither output changes.
  std::vector<tagTermsStatusFCode> a = ReadTermsList(rd, s);
  std::vector<tagTermsStatusFCode> b = ReadTermsList(rd, f);
  if (!Deliver(rd, std::move(a), states, kNotUsed)) return 0;
  *funStates = std::move(b);
  return 1;
}

// Channels, bit channels and triggers are siblings in one section and are told apart by their tag.
// Each must have an id, because GetOscParTexts later finds the records by it; names and units are
// not read here.
int CFunParamCatalogXml::GetOscParInfo(tagOscParInfo* osc) {
  if (!osc) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecial, "Oscilloscope");
  if (!sec) return 0;
  tagOscParInfo out;
  out.channels = ReadEach<tagChannelPar>(rd, sec, "Channel", [&](pugi::xml_node c, tagChannelPar& ch) {
    rd.RequiredInt(c, "id", ch.id);
    rd.Text(c, "number", ch.number);
    rd.Int(c, "signed", ch.signedFlag);
    rd.Float(c, "scale", ch.scale);
    rd.Int(c, "decimals", ch.decimals);
    rd.Int(c, "min", ch.minimum);
    rd.Int(c, "max", ch.maximum);
    rd.Int(c, "osc", ch.oscFlag);
    rd.Int(c, "trigger", ch.triggerFlag);
    rd.Int(c, "moduleOsc", ch.moduleOscFlag);
  });
  out.bitChannels = ReadEach<tagBitChannel>(rd, sec, "BitChannel", [&](pugi::xml_node b, tagBitChannel& bc) {
    rd.RequiredInt(b, "id", bc.id);
    rd.Int(b, "flag", bc.flag);
  });
  out.triggers =
      ReadEach<tagTriger>(rd, sec, "Trigger", [&](pugi::xml_node t, tagTriger& tr) { rd.RequiredInt(t, "id", tr.id); });
  return Deliver(rd, std::move(out), osc, kNotUsed);
}

int CFunParamCatalogXml::GetMonitorControl(tagMonitorControl* monitor) {
  if (!monitor) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecial, "MonitorControl");
  if (!sec) return 0;
  tagMonitorControl out;
  const pugi::xml_node run = sec.child("RunStatus");
  ReadStatusEntry(rd, run, out.runStatus);
  out.runStatus.flags = ReadEach<int>(rd, run, "State", [&](pugi::xml_node s, int& flag) { rd.Int(s, "flag", flag); });
  // One empty text per flag, so that index i of the language file and flags[i] mean the same
  // state. Without a RunStatus element both lists are empty.
  out.runStatus.texts = QStringList(static_cast<qsizetype>(out.runStatus.flags.size()), QString());
  ReadStatusEntry(rd, sec.child("Fault"), out.fault);
  ReadStatusEntry(rd, sec.child("FaultSub"), out.faultSub);
  if (const pugi::xml_node w = sec.child("StatusWord")) {
    out.statusWord.present = true;
    rd.Text(w, "number", out.statusWord.number);
    rd.RequiredUnsigned(w, "address", out.statusWord.regAddr);
    rd.Int(w, "kind", out.statusWord.kind);
    out.statusWord.values =
        ReadEach<int>(rd, w, "Value", [&](pugi::xml_node v, int& value) { rd.RequiredInt(v, "value", value); });
    out.statusWord.texts = QStringList(static_cast<qsizetype>(out.statusWord.values.size()), QString());
  }
  out.commands = ReadEach<tagMonitorCommand>(rd, sec, "Command", [&](pugi::xml_node c, tagMonitorCommand& cmd) {
    rd.RequiredUnsigned(c, "address", cmd.regAddr);
    rd.Int(c, "value", cmd.value);
    rd.Int(c, "kind", cmd.kind);
    rd.Int(c, "width", cmd.width);
    rd.Int(c, "height", cmd.height);
  });
  return Deliver(rd, std::move(out), monitor, kNotUsed);
}

int CFunParamCatalogXml::GetDeviceVersions(std::vector<tagDeviceVersion>* versions) {
  if (!versions) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecial, "Versions");
  if (!sec) return 0;
  auto out = ReadEach<tagDeviceVersion>(rd, sec, "Version", [&](pugi::xml_node v, tagDeviceVersion& d) {
    rd.RequiredText(v, "number", d.number);
    rd.Text(v, "label", d.label);
    rd.Int(v, "kind", d.kind);
  });
  return Deliver(rd, std::move(out), versions, kNotUsed);
}

// The number must be present because GetUnitOverrideTexts uses it as the key. The unit may be left
// out here and come from the language file.
int CFunParamCatalogXml::GetUnitOverrides(std::vector<tagUnitOverride>* overrides) {
  if (!overrides) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecial, "UnitOverrides");
  if (!sec) return 0;
  auto out = ReadEach<tagUnitOverride>(rd, sec, "Unit", [&](pugi::xml_node u, tagUnitOverride& o) {
    rd.RequiredText(u, "number", o.number);
    rd.Text(u, "unit", o.unit);
  });
  return Deliver(rd, std::move(out), overrides, kNotUsed);
}

int CFunParamCatalogXml::GetTuneFCodes(std::vector<tagTUNE>* tunes, int* tuneToStop, int* tuneToError) {
  if (!tunes) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecial, "Tune");
  if (!sec) return 0;
  int toStop = 0;
  int toError = 0;
  rd.Int(sec, "toStop", toStop);
  rd.Int(sec, "toError", toError);
  auto out = ReadEach<tagTUNE>(rd, sec, "Code", [&](pugi::xml_node c, tagTUNE& t) {
    rd.RequiredText(c, "number", t.number);
    rd.Int(c, "value", t.value);
  });
  // The two numbers are written only after Deliver has accepted the codes, so on a fault the
  // caller keeps all its old values. Either pointer may be null if its number is not wanted.
  if (!Deliver(rd, std::move(out), tunes, kNotUsed)) return 0;
  if (tuneToStop) *tuneToStop = toStop;
  if (tuneToError) *tuneToError = toError;
  return 1;
}

// ---- special language file ------------------------------------------------------------

int CFunParamCatalogXml::GetOscParTexts(tagOscParInfo* osc) {
  if (!osc) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecialText, "Oscilloscope");
  if (!sec) return 0;
  // The definition must already be loaded into osc, since texts go only to records that exist.
  // Working on a copy keeps a half-applied language section away from the caller.
  tagOscParInfo work = *osc;
  TextsById(rd, sec, "Channel", work.channels, [&](pugi::xml_node c, tagChannelPar& ch) {
    rd.Text(c, "name", ch.name);
    rd.Text(c, "unit", ch.unit);
  });
  TextsById(rd, sec, "BitChannel", work.bitChannels, [&](pugi::xml_node b, tagBitChannel& bc) {
    rd.Text(b, "name", bc.name);
    for (pugi::xml_node bit : b.children("Bit")) {
      int index = -1;
      rd.RequiredInt(bit, "index", index);
      // The last valid index is kBitChannelBits - 1. Unlike an unknown position in
      // ReadIndexedTexts, a bad bit index fails the section; the return leaves only this lambda,
      // and TextsById stops once it sees that rd is not Ok.
      if (index < 0 || index >= kBitChannelBits) {
        rd.Fail(bit, QString("bit index %1 outside 0..%2").arg(index).arg(kBitChannelBits - 1));
        return;
      }
      rd.Text(bit, "text", bc.bits[index]);
    }
  });
  TextsById(rd, sec, "Trigger", work.triggers, [&](pugi::xml_node t, tagTriger& tr) { rd.Text(t, "name", tr.name); });
  return Deliver(rd, std::move(work), osc, kNotUsed);
}

int CFunParamCatalogXml::GetMonitorControlTexts(tagMonitorControl* monitor) {
  if (!monitor) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecialText, "MonitorControl");
  if (!sec) return 0;
  tagMonitorControl work = *monitor;
  // Both lists are brought to one slot per flag or value, whatever size the caller's record had,
  // since ReadIndexedTexts takes its upper bound from the list size.
  work.runStatus.texts.resize(static_cast<qsizetype>(work.runStatus.flags.size()));
  work.statusWord.texts.resize(static_cast<qsizetype>(work.statusWord.values.size()));
  ReadIndexedTexts(rd, sec.child("RunStatus"), "State", "text", work.runStatus.texts);
  ReadIndexedTexts(rd, sec.child("StatusWord"), "Value", "text", work.statusWord.texts);
  // Command names sit inside the records, so they are copied into a list for ReadIndexedTexts and
  // back again. Starting from the present names lets a command with no element in the language
  // file keep its name.
  QStringList names;
  for (const tagMonitorCommand& c : work.commands) names.push_back(c.name);
  ReadIndexedTexts(rd, sec, "Command", "name", names);
  for (size_t i = 0; i < work.commands.size(); ++i) work.commands[i].name = names[static_cast<qsizetype>(i)];
  return Deliver(rd, std::move(work), monitor, kNotUsed);
}

int CFunParamCatalogXml::GetUnitOverrideTexts(std::vector<tagUnitOverride>* overrides) {
  if (!overrides) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecialText, "UnitOverrides");
  if (!sec) return 0;
  std::vector<tagUnitOverride> work = *overrides;
  int count = 0;
  for (pugi::xml_node u : sec.children("Unit")) {
    if (!rd.Count(u, count)) break;
    QString number;
    rd.RequiredText(u, "number", number);
    // Matching is by exact number text; every override with that number gets the unit, and a
    // number that fits none is ignored.
    for (tagUnitOverride& o : work)
      if (o.number == number) rd.Text(u, "unit", o.unit);
  }
  return Deliver(rd, std::move(work), overrides, kNotUsed);
}

int CFunParamCatalogXml::GetErrorInfos(std::vector<tagErrorInfo>* faults, std::vector<tagErrorInfo>* warnings) {
  if (!faults) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecialText, "Faults");
  if (!sec) return 0;
  std::vector<tagErrorInfo> f = ReadErrorList(rd, sec, "Fault");
  std::vector<tagErrorInfo> w = ReadErrorList(rd, sec, "Warning");
  // Both lists are read before the first is delivered, so a bad Warning also keeps faults
  // unchanged. The warnings pointer may be null; its elements are still read and checked.
  if (!Deliver(rd, std::move(f), faults, kNotUsed)) return 0;
  if (warnings) *warnings = std::move(w);
  return 1;
}

}  // namespace defstore

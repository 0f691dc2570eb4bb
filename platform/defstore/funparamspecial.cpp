// The parameter-definition queryer: the special file ("_SPECIAL.xml") and its
// language file ("_SPECIAL_<language file>").
//
// Every operation reads one section of the file. A missing section answers 0
// and leaves the records as they are; a faulty one is logged, answers 0 and
// also leaves them as they are.
#include <QHash>

#include "funparamcatalogxml.h"
#include "log/log.h"

namespace defstore {

namespace {

// The named section of a file of the given root kind; null (and a logged
// fault when the root is wrong) otherwise.
pugi::xml_node Section(CXmlReader& rd, const CXmlFile& file, const char* root, const char* name) {
  if (!rd.ExpectRoot(root)) {
    rd.Report("the section is not read");
    return {};
  }
  // child() gives a null node for a name the root does not hold, so the single test "if (!sec)" in
  // the callers covers a wrong root and a missing section alike.
  return file.Root().child(name);
}

// Faults gather in the reader while a section is read, and this turns them into one answer.
// Callers must ask it before they move their local result into the caller's records; that order is
// what keeps half-read data out of them.
int Finish(CXmlReader& rd) {
  if (rd.Ok()) return 1;
  rd.Report("the section is not used");
  return 0;
}

// A null list is fine here: pugixml iterates over no children, so the output stays empty and no
// fault arises. GetTermsStatus relies on this when the file has just one of its two sections.
void ReadTermsList(CXmlReader& rd, pugi::xml_node list, std::vector<tagTermsStatusFCode>& out) {
  int count = 0;
  for (pugi::xml_node s : list.children("State")) {
    if (!rd.Count(s, count)) return;
    tagTermsStatusFCode t;
    rd.RequiredText(s, "number", t.number);
    rd.RequiredInt(s, "kind", t.kind);
    rd.Int(s, "value", t.value);
    rd.Int(s, "function", t.firstFunction);
    out.push_back(t);
  }
}

// An absent element leaves the entry as constructed and is no fault, whereas an element that is
// there must carry an address. A missing address therefore spoils the whole monitor section, not
// just this entry.
void ReadStatusEntry(CXmlReader& rd, pugi::xml_node n, tagStatusEntry& e) {
  if (!n) return;
  e.present = true;
  rd.Text(n, "number", e.number);
  rd.RequiredUnsigned(n, "address", e.regAddr);
  rd.Int(n, "kind", e.kind);
  rd.Int(n, "offset", e.digitOffset);
  rd.Int(n, "count", e.digitCount);
}

// Texts by position: <tag index="i" textAttr="..."/> children into `texts`,
// which has one slot per entry of the definition.
void ReadIndexedTexts(CXmlReader& rd, pugi::xml_node list, const char* tag, const char* textAttr, QStringList& texts) {
  int count = 0;
  for (pugi::xml_node v : list.children(tag)) {
    if (!rd.Count(v, count)) return;
    int index = -1;
    // The index is required because position is the only link between a text and its entry.
    // Leaving at a fault keeps the preset -1 from being logged below as an unknown entry as well.
    rd.RequiredInt(v, "index", index);
    if (!rd.Ok()) return;
    // An index beyond the definition is skipped, not treated as a fault, so a language file may
    // describe more entries than the device has. With three slots the indexes 0 to 2 are written,
    // while 3 is logged and passed over. If an index occurs twice, both elements write to the same
    // slot.
    if (index < 0 || index >= texts.size()) {
      CLog::Instance()->Debug("%s: <%s index=\"%d\"> names no entry of the definition; not used",
                              qUtf8Printable(rd.Path()), tag, index);
      continue;
    }
    rd.Text(v, textAttr, texts[index]);
  }
}

// The tag selects which children of the shared section are taken, so faults and warnings can lie
// mixed in the file. Records keep file order, and a code that occurs twice gives two records.
void ReadErrorList(CXmlReader& rd, pugi::xml_node list, const char* tag, std::vector<tagErrorInfo>& out) {
  int count = 0;
  for (pugi::xml_node f : list.children(tag)) {
    if (!rd.Count(f, count)) return;
    tagErrorInfo e;
    rd.RequiredInt(f, "code", e.code);
    rd.Text(f, "name", e.name);
    rd.Text(f, "cause", e.cause);
    rd.Text(f, "remedy", e.remedy);
    out.push_back(e);
  }
}

}  // namespace

// ---- special file -----------------------------------------------------------------

int CFunParamCatalogXml::GetTermsStatus(std::vector<tagTermsStatusFCode>* states,
                                        std::vector<tagTermsStatusFCode>* funStates) {
  if (!states || !funStates) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node s = Section(rd, file_, kRootSpecial, "TermsStatus");
  // The second section is looked up only while the reader holds no fault. Either section alone is
  // enough to go on; the list belonging to the absent one is then replaced by an empty list.
  const pugi::xml_node f = rd.Ok() ? file_.Root().child("TermsFunStatus") : pugi::xml_node();
  if (!s && !f) return 0;
  std::vector<tagTermsStatusFCode> a, b;
  ReadTermsList(rd, s, a);
  ReadTermsList(rd, f, b);
  if (!Finish(rd)) return 0;
  *states = std::move(a);
  *funStates = std::move(b);
  return 1;
}

int CFunParamCatalogXml::GetOscParInfo(tagOscParInfo* osc) {
  if (!osc) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecial, "Oscilloscope");
  if (!sec) return 0;
  // Everything is read into a local record and moved out after Finish, so a fault in the last
  // trigger also discards the channels read before it. The caller sees either the complete new
  // content or its old one.
  tagOscParInfo out;
  int count = 0;
  for (pugi::xml_node c : sec.children("Channel")) {
    if (!rd.Count(c, count)) break;
    tagChannelPar ch;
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
    out.channels.push_back(ch);
  }
  // The counter starts again for each kind of child, so each list is counted on its own and not
  // against the sum of all three.
  count = 0;
  for (pugi::xml_node b : sec.children("BitChannel")) {
    if (!rd.Count(b, count)) break;
    tagBitChannel bc;
    rd.RequiredInt(b, "id", bc.id);
    rd.Int(b, "flag", bc.flag);
    out.bitChannels.push_back(bc);
  }
  count = 0;
  for (pugi::xml_node t : sec.children("Trigger")) {
    if (!rd.Count(t, count)) break;
    tagTriger tr;
    rd.RequiredInt(t, "id", tr.id);
    out.triggers.push_back(tr);
  }
  if (!Finish(rd)) return 0;
  *osc = std::move(out);
  return 1;
}

int CFunParamCatalogXml::GetMonitorControl(tagMonitorControl* monitor) {
  if (!monitor) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecial, "MonitorControl");
  if (!sec) return 0;
  tagMonitorControl out;
  // The node may be null. ReadStatusEntry then returns at once and the State loop below has
  // nothing to visit, so flags and texts both end up empty.
  const pugi::xml_node run = sec.child("RunStatus");
  ReadStatusEntry(rd, run, out.runStatus);
  int count = 0;
  for (pugi::xml_node s : run.children("State")) {
    if (!rd.Count(s, count)) break;
    int flag = 0;
    rd.Int(s, "flag", flag);
    // One flag is stored for each State element in file order. That position is the index by which
    // the language file later names the state, so skipping an element here would shift all later
    // texts.
    out.runStatus.flags.push_back(flag);
  }
  // One empty text per flag gives the two lists equal length: three states make three flags and
  // three empty strings, ready to be filled by position in GetMonitorControlTexts.
  out.runStatus.texts = QStringList(static_cast<qsizetype>(out.runStatus.flags.size()), QString());
  ReadStatusEntry(rd, sec.child("Fault"), out.fault);
  ReadStatusEntry(rd, sec.child("FaultSub"), out.faultSub);
  if (const pugi::xml_node w = sec.child("StatusWord")) {
    out.statusWord.present = true;
    rd.Text(w, "number", out.statusWord.number);
    rd.RequiredUnsigned(w, "address", out.statusWord.regAddr);
    rd.Int(w, "kind", out.statusWord.kind);
    count = 0;
    for (pugi::xml_node v : w.children("Value")) {
      if (!rd.Count(v, count)) break;
      int value = 0;
      rd.RequiredInt(v, "value", value);
      out.statusWord.values.push_back(value);
    }
    // Sized like the values for the same reason as the run-state texts: the index of a Value
    // element in the language file is the position of its number in this list.
    out.statusWord.texts = QStringList(static_cast<qsizetype>(out.statusWord.values.size()), QString());
  }
  count = 0;
  for (pugi::xml_node c : sec.children("Command")) {
    if (!rd.Count(c, count)) break;
    tagMonitorCommand cmd;
    rd.RequiredUnsigned(c, "address", cmd.regAddr);
    rd.Int(c, "value", cmd.value);
    rd.Int(c, "kind", cmd.kind);
    rd.Int(c, "width", cmd.width);
    rd.Int(c, "height", cmd.height);
    // Commands carry no name yet. Their order matters, since GetMonitorControlTexts finds a
    // command by its position in this list and not by its address.
    out.commands.push_back(cmd);
  }
  if (!Finish(rd)) return 0;
  *monitor = std::move(out);
  return 1;
}

int CFunParamCatalogXml::GetDeviceVersions(std::vector<tagDeviceVersion>* versions) {
  if (!versions) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecial, "Versions");
  if (!sec) return 0;
  std::vector<tagDeviceVersion> out;
  int count = 0;
  for (pugi::xml_node v : sec.children("Version")) {
    if (!rd.Count(v, count)) break;
    tagDeviceVersion d;
    rd.RequiredText(v, "number", d.number);
    rd.Text(v, "label", d.label);
    rd.Int(v, "kind", d.kind);
    out.push_back(d);
  }
  if (!Finish(rd)) return 0;
  *versions = std::move(out);
  return 1;
}

int CFunParamCatalogXml::GetUnitOverrides(std::vector<tagUnitOverride>* overrides) {
  if (!overrides) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecial, "UnitOverrides");
  if (!sec) return 0;
  std::vector<tagUnitOverride> out;
  int count = 0;
  for (pugi::xml_node u : sec.children("Unit")) {
    if (!rd.Count(u, count)) break;
    tagUnitOverride o;
    // The number is the key by which GetUnitOverrideTexts later finds this record, hence it is
    // required while the unit is not.
    rd.RequiredText(u, "number", o.number);
    rd.Text(u, "unit", o.unit);
    out.push_back(o);
  }
  if (!Finish(rd)) return 0;
  *overrides = std::move(out);
  return 1;
}

int CFunParamCatalogXml::GetTuneFCodes(std::vector<tagTUNE>* tunes, int* tuneToStop, int* tuneToError) {
  if (!tunes) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecial, "Tune");
  if (!sec) return 0;
  std::vector<tagTUNE> out;
  // Both start at 0 and are read from attributes of the section element itself, not from its Code
  // children. They stay local until Finish has agreed.
  int toStop = 0;
  int toError = 0;
  rd.Int(sec, "toStop", toStop);
  rd.Int(sec, "toError", toError);
  int count = 0;
  for (pugi::xml_node c : sec.children("Code")) {
    if (!rd.Count(c, count)) break;
    tagTUNE t;
    rd.RequiredText(c, "number", t.number);
    rd.Int(c, "value", t.value);
    out.push_back(t);
  }
  if (!Finish(rd)) return 0;
  *tunes = std::move(out);
  // Both pointers are optional, unlike the list. They are written after the last check, so a
  // caller that gets 0 back finds its old values untouched.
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
  // The texts go into a copy because they are written in place, one record at a time. A fault
  // halfway through would otherwise leave some channels in the new language and the others in the
  // old.
  tagOscParInfo work = *osc;
  int count = 0;
  for (pugi::xml_node c : sec.children("Channel")) {
    if (!rd.Count(c, count)) break;
    int id = 0;
    rd.RequiredInt(c, "id", id);
    // The search does not stop at the first match, so channels sharing an id all get the text. An
    // id the definition lacks changes nothing and is not a fault.
    for (tagChannelPar& ch : work.channels)
      if (ch.id == id) {
        rd.Text(c, "name", ch.name);
        rd.Text(c, "unit", ch.unit);
      }
  }
  count = 0;
  for (pugi::xml_node b : sec.children("BitChannel")) {
    if (!rd.Count(b, count)) break;
    int id = 0;
    rd.RequiredInt(b, "id", id);
    for (tagBitChannel& bc : work.bitChannels) {
      if (bc.id != id) continue;
      rd.Text(b, "name", bc.name);
      for (pugi::xml_node bit : b.children("Bit")) {
        int index = -1;
        rd.RequiredInt(bit, "index", index);
        // The index addresses the bits array directly, so it must be checked before the write
        // below. Here a bad index refuses the whole section, unlike in ReadIndexedTexts, where it
        // is only skipped. Elements whose id matches no bit channel never get as far as this
        // check.
        if (index < 0 || index >= kBitChannelBits) {
          rd.Fail(bit, QString("bit index %1 outside 0..%2").arg(index).arg(kBitChannelBits - 1));
          break;
        }
        rd.Text(bit, "text", bc.bits[index]);
      }
    }
  }
  count = 0;
  for (pugi::xml_node t : sec.children("Trigger")) {
    if (!rd.Count(t, count)) break;
    int id = 0;
    rd.RequiredInt(t, "id", id);
    for (tagTriger& tr : work.triggers)
      if (tr.id == id) rd.Text(t, "name", tr.name);
  }
  if (!Finish(rd)) return 0;
  *osc = std::move(work);
  return 1;
}

int CFunParamCatalogXml::GetMonitorControlTexts(tagMonitorControl* monitor) {
  if (!monitor) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecialText, "MonitorControl");
  if (!sec) return 0;
  tagMonitorControl work = *monitor;
  // The record comes from the caller, so the text lists are first brought to the length of their
  // flags and values. ReadIndexedTexts takes the list length as its upper bound and does not grow
  // the list.
  work.runStatus.texts.resize(static_cast<qsizetype>(work.runStatus.flags.size()));
  work.statusWord.texts.resize(static_cast<qsizetype>(work.statusWord.values.size()));
  ReadIndexedTexts(rd, sec.child("RunStatus"), "State", "text", work.runStatus.texts);
  ReadIndexedTexts(rd, sec.child("StatusWord"), "Value", "text", work.statusWord.texts);
  QStringList names;
  // Command names sit inside the records, while ReadIndexedTexts needs a plain list. The list
  // starts with the present names, so a command the language file leaves out keeps the one it had.
  for (const tagMonitorCommand& c : work.commands) names.push_back(c.name);
  ReadIndexedTexts(rd, sec, "Command", "name", names);
  // Both sequences have the same length here: the list was filled with one name per command and
  // reading only replaces items in it.
  for (size_t i = 0; i < work.commands.size(); ++i) work.commands[i].name = names[static_cast<qsizetype>(i)];
  if (!Finish(rd)) return 0;
  *monitor = std::move(work);
  return 1;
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
    // Overrides are matched by number and not by position, so the language file may list them in a
    // different order. Each override with that number takes the unit.
    for (tagUnitOverride& o : work)
      if (o.number == number) rd.Text(u, "unit", o.unit);
  }
  if (!Finish(rd)) return 0;
  *overrides = std::move(work);
  return 1;
}

int CFunParamCatalogXml::GetErrorInfos(std::vector<tagErrorInfo>* faults, std::vector<tagErrorInfo>* warnings) {
  if (!faults) return 0;
  CXmlReader rd(file_);
  const pugi::xml_node sec = Section(rd, file_, kRootSpecialText, "Faults");
  if (!sec) return 0;
  std::vector<tagErrorInfo> f, w;
  ReadErrorList(rd, sec, "Fault", f);
  // Warnings are read even if the caller wants none, so a fault among them also refuses the fault
  // list.
  ReadErrorList(rd, sec, "Warning", w);
  if (!Finish(rd)) return 0;
  *faults = std::move(f);
  if (warnings) *warnings = std::move(w);
  return 1;
}

}  // namespace defstore

/*
 * Turns a rights text held in memory into a list of limit records and hands out copies of it.
 * LoadFromText parses the text, checks the root and walks the Limit elements, matching their
 * attributes through a small table; GetLimitList answers only after a load that reached its end.
 * Every load first drops the result of the one before, so a faulty text leaves the object empty.
 */
#include "funclimitqueryerxml.h"

#include <QByteArray>
#include <pugixml.hpp>
#include <string>

#include "log/log.h"
#include "xmltext.h"

IFuncLimitQueryer* IQueryerCreater::CreateFuncLimitQueryer() {
  return Adopt(std::make_unique<defstore::CFuncLimitQueryerXml>());
}

namespace defstore {

namespace {

const char* const kFuncLimitRoot = "FuncLimit";

}  // namespace

int CFuncLimitQueryerXml::LoadFromText(const QString& text) {
  loaded_ = false;
  records_.clear();
  QByteArray buffer;
  pugi::xml_document doc;
  if (!ParseXmlText(text, "rights text", buffer, doc)) return 0;
  const pugi::xml_node root = doc.document_element();
  // Logs the place, drops the records read so far and gives 0, so a fault can be returned in one
  // statement. loaded_ is still false here.
  auto fail = [&](pugi::xml_node at, const char* what) {
    CLog::Instance()->Error("rights text line %d: <%s>: %s; not loaded", TextLineOf(buffer, at), at.name(), what);
    records_.clear();
    return 0;
  };
  if (std::string(root.name()) != kFuncLimitRoot) return fail(root, "the root element must be <FuncLimit>");
  for (pugi::xml_node n : root.children()) {
    if (n.type() != pugi::node_element) continue;
    if (std::string(n.name()) != "Limit") return fail(n, "only <Limit> belongs in <FuncLimit>");
    // Tested before the record is added: 65536 records are accepted, the next one is refused.
    if (static_cast<int>(records_.size()) >= kMaxRecords) return fail(n, "too many records");
    tagFuncLimitInfo rec;
    struct Field {
      const char* name;
      int* value;
      bool required;
    };
    // The table points into the rec of this pass, so it is built anew for each element.
    const Field fields[] = {
        {"keyLow", &rec.keyLow, true},       {"keyHigh", &rec.keyHigh, true}, {"param1", &rec.param1, false},
        {"param2", &rec.param2, false},      {"param3", &rec.param3, false},  {"state1", &rec.stateValue1, false},
        {"state2", &rec.stateValue2, false},
    };
    for (pugi::xml_attribute a : n.attributes()) {
      const Field* f = nullptr;
      for (const Field& candidate : fields)
        if (std::string(a.name()) == candidate.name) f = &candidate;
      if (!f) {  // not a fault: logged and passed over
        CLog::Instance()->Info("rights text line %d: <Limit>: unknown attribute %s ignored", TextLineOf(buffer, n),
                               a.name());
        continue;
      }
      if (!ParseInt32(a.value(), *f->value)) return fail(n, "a value is not a 32-bit number");
    }
    // Presence counts, not the value: keyLow="0" passes, a Limit without keyLow does not.
    for (const Field& f : fields)
      if (f.required && !n.attribute(f.name)) return fail(n, "keyLow and keyHigh are required");
    records_.push_back(rec);
  }
  loaded_ = true;
  return 1;
}

int CFuncLimitQueryerXml::GetLimitList(std::vector<tagFuncLimitInfo>* list) const {
  if (!loaded_ || !list) return 0;
  *list = records_;
  return 1;
}

}  // namespace defstore

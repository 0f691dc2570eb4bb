// CIndustryQueryerXml: industry catalogues over our XML schema (SCHEMA.md,
// "Industry catalogue"), read whole at load.
#include <memory>
#include <string>

#include "catalogxml.h"
#include "defstore/industryqueryer.h"

namespace defstore {

namespace {

const char* const kIndustryRoot = "IndustryCatalogue";

struct IndustryEntry {
  QString productLine;
  bool hasComm = false;
  _CommDescription_ comm;
  std::vector<_SelModelInfo> models;
};

// Works in two passes. The loop checks the tag of each child element and reads <Comm>, while
// <DeviceModel> elements merely pass the check and are read afterwards by ReadAll. A second <Comm>
// fails the hasComm test, drops into the else branch and is refused there like an unknown tag.
void ReadEntry(CXmlReader& rd, pugi::xml_node n, IndustryEntry& e) {
  CAttrs a(rd, n);
  a.Name("productLine", e.productLine, CAttrs::kRequired);
  a.Done();
  for (pugi::xml_node c : n.children()) {
    if (c.type() != pugi::node_element) continue;
    const std::string tag = c.name();
    if (tag == "Comm" && !e.hasComm) {
      ReadCommDescription(rd, c, e.comm);
      e.hasComm = true;
    } else if (tag != "DeviceModel") {
      rd.Fail(c, QString("<%1> does not belong in an industry entry (one <Comm>, any <DeviceModel>)")
                     .arg(QString::fromUtf8(c.name())));
    }
    // Returning here skips the model pass for an entry that is already refused.
    if (!rd.Ok()) return;
  }
  e.models = ReadAll<_SelModelInfo>(rd, n, "DeviceModel", ReadSelModel);
}

class CIndustryQueryerXml : public IXIndustryQueryer {
 public:
  int LoadFile(const QString& path) override {
    // The index refers to the old entries_, so it is dropped before LoadList can change them.
    current_ = -1;
    return LoadList(path, kIndustryRoot, {"key"}, "Industry", ReadEntry, entries_,
                    "the industry catalogue is not used");
  }

  // Selects the first entry whose productLine equals strAppFolder exactly. A miss leaves nothing
  // selected, so the getters return false rather than the data of an earlier industry.
  bool FindIndustry(const _IndustryRecord_& record) override {
    current_ = -1;
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].productLine == record.strAppFolder) {
        current_ = static_cast<int>(i);
        return true;
      }
    return false;
  }

  bool GetSelModelInfo(std::vector<_SelModelInfo>* list) override {
    if (current_ < 0 || !list) return false;
    *list = entries_[static_cast<size_t>(current_)].models;
    return true;
  }

  // Also returns false when the selected entry has no <Comm>, leaving the caller's value
  // untouched.
  bool GetExtInfo(_CommDescription_* comm) override {
    if (current_ < 0 || !comm || !entries_[static_cast<size_t>(current_)].hasComm) return false;
    *comm = entries_[static_cast<size_t>(current_)].comm;
    return true;
  }

 private:
  std::vector<IndustryEntry> entries_;
  int current_ = -1;
};

}  // namespace

}  // namespace defstore

IXIndustryQueryer* IQueryerCreater::CreateIndustryQueryer() {
  return Adopt(std::make_unique<defstore::CIndustryQueryerXml>());
}

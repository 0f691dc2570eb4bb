// CNameplateQueryerXml: the nameplate dictionaries over our XML schema
// (SCHEMA.md, "Nameplate dictionaries"), read whole when the queryer is made.
#include <memory>

#include "catalogxml.h"
#include "defstore/nameplatequeryer.h"

namespace defstore {

namespace {

const char* const kNameplateRoot = "Nameplate";
// Levels of the type tree: three type levels and the module keys below them.
constexpr int kTypeTreeDepth = 4;

class CNameplateQueryerXml : public INameplateQueryer {
 public:
  bool Load(const QString& path);
  int ReadKeyTable(ElecTagDict* out) override { return Give(keys_, out); }
  int ReadTypeTree(ElecTagDict* out) override { return Give(types_, out); }
  int ReadSpareTable(ElecTagDict* out) override { return Give(spare_, out); }

 private:
  static int Give(const ElecTagDict& dict, ElecTagDict* out) {
    if (!out) return 0;
    *out = dict;
    return 1;
  }
  ElecTagDict keys_;
  ElecTagDict types_;
  ElecTagDict spare_;
};

// The <Entry> children of `parent`, each with its own entries down to `depth` levels.
ElecTagDict ReadEntries(CXmlReader& rd, pugi::xml_node parent, int depth) {
  return ReadAll<tagElecTagEntry>(rd, parent, "Entry", [depth](CXmlReader& r, pugi::xml_node n, tagElecTagEntry& e) {
    CAttrs a(r, n);
    a.Int("key", e.key, CAttrs::kRequired);
    a.Text("name", e.name);
    a.Text("text", e.text);
    a.Done();
    if (depth > 1) e.children = ReadEntries(r, n, depth - 1);
    else if (n.child("Entry")) r.Fail(n.child("Entry"), "entries nested deeper than the table allows");
  });
}

bool CNameplateQueryerXml::Load(const QString& path) {
  CXmlFile file;
  if (!file.Load(path)) return false;
  CXmlReader rd(file);
  struct Tables {
    ElecTagDict keys, types, spare;
  } read;
  if (rd.ExpectRoot(kNameplateRoot)) {
    CAttrs a(rd, file.Root());
    a.Done();
    read.keys = ReadEntries(rd, file.Root().child("Keys"), 1);
    if (rd.Ok()) read.types = ReadEntries(rd, file.Root().child("Types"), kTypeTreeDepth);
    if (rd.Ok()) read.spare = ReadEntries(rd, file.Root().child("Spare"), 1);
  }
  Tables target;
  if (!Deliver(rd, std::move(read), &target, "the nameplate dictionaries are not used")) return false;
  keys_ = std::move(target.keys);
  types_ = std::move(target.types);
  spare_ = std::move(target.spare);
  return true;
}

}  // namespace

}  // namespace defstore

INameplateQueryer* IQueryerCreater::CreateElecTagQueryer(const QString& path) {
  auto queryer = std::make_unique<defstore::CNameplateQueryerXml>();
  if (!queryer->Load(path)) return nullptr;
  return Adopt<INameplateQueryer>(std::move(queryer));
}

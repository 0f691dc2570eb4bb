/*
 * Decodes a nameplate block into key, type and module texts by means of dictionaries read from an
 * XML file. InitElecTag fills the dictionaries; GetTagName then walks the type tree, where the
 * children found at one level are the dictionary searched at the next. Without a prior InitElecTag
 * the lookups run over empty dictionaries and find nothing.
 */
#include "nameplate/taginterface.h"

#include "defstore/nameplatequeryer.h"

// The loaded dictionaries and the factory that read them.
class CElecTagDict {
 public:
  ElecTagDict keys;
  ElecTagDict types;
  ElecTagDict spare;  // loaded, not used by the decoder
  std::unique_ptr<IQueryerCreater> factory;
};

namespace {

// Big-endian: bytes 0x01, 0x12 give 0x0112.
unsigned Word(const unsigned char* b, int at) { return static_cast<unsigned>(b[at]) << 8 | b[at + 1]; }

// Looks `key` up in `dict`: the first entry with that key gives its name and
// text; returns its children (null when the key is missing or the entry has
// none).
const ElecTagDict* Lookup(const ElecTagDict* dict, int key, QString& name, QString& text) {
  if (!dict) return nullptr;
  for (const tagElecTagEntry& e : *dict) {
    if (e.key != key) continue;
    name = e.name;
    text = e.text;
    return e.children.empty() ? nullptr : &e.children;
  }
  // A missing key leaves `name` and `text` as the caller had them.
  return nullptr;
}

constexpr int kKeyAt = 0;
constexpr int kType1At = 2;
constexpr int kType2At = 4;
constexpr int kType3At = 5;
constexpr int kVersionAt = 6;
constexpr int kModuleAt = 14;

}  // namespace

CTagInterface::CTagInterface() = default;

CTagInterface::~CTagInterface() = default;

void CTagInterface::InitElecTag(const QString& xmlPath) {
  if (!dict_) dict_ = std::make_unique<CElecTagDict>();
  if (!dict_->factory) dict_->factory = std::make_unique<IQueryerCreater>();
  if (INameplateQueryer* q = dict_->factory->CreateElecTagQueryer(xmlPath)) {
    q->ReadKeyTable(&dict_->keys);
    q->ReadTypeTree(&dict_->types);
    q->ReadSpareTable(&dict_->spare);
  }
}

int CTagInterface::GetTagName(tagElecTagName* out, const unsigned char* block) {
  if (!out || !block) return 0;
  if (!dict_) dict_ = std::make_unique<CElecTagDict>();
  Lookup(&dict_->keys, static_cast<int>(Word(block, kKeyAt)), out->strKeyName, out->strKey);
  out->nTypeKey1 = Word(block, kType1At);
  out->nTypeKey2 = Word(block, kType2At);
  const ElecTagDict* level =
      Lookup(&dict_->types, static_cast<int>(Word(block, kType1At)), out->strType1Name, out->strType1);
  // Levels 2 and 3 are single bytes, though nTypeKey2 holds both as one word. Once a level fails,
  // Lookup gets null and the rest of the chain stays unfilled.
  level = Lookup(level, block[kType2At], out->strType2Name, out->strType2);
  level = Lookup(level, block[kType3At], out->strType3Name, out->strType3);
  // Non-null when level 3 was found and has children; an unknown module key still adds a module,
  // with its key and version but empty names.
  if (level) {
    tagElecTagModule module;
    const unsigned moduleKey = Word(block, kModuleAt);
    Lookup(level, static_cast<int>(moduleKey), module.strTypeName, module.strModuleType);
    module.nTypeKey = moduleKey;
    // Hundredths: 0x00D2 is 210, shown as "V2.10".
    module.strText = QString::asprintf("V%.2f", Word(block, kVersionAt) / 100.0);
    out->modules.push_back(module);
  }
  return !out->strType1Name.isEmpty() && !out->strType3Name.isEmpty() ? 1 : 0;
}

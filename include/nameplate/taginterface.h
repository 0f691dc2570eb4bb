// CTagInterface: decodes the electronic nameplate a bus module answers with
// (32 bytes, multi-byte values big-endian) into names and texts, through the
// dictionaries of the installation's nameplate file.
//
//   CTagInterface tags;
//   tags.InitElecTag(programFolder + "device/EquipIntroduction/Nameplate.xml");
//   tagElecTagName name;
//   if (tags.GetTagName(&name, block)) ...   // levels 1 and 3 known
//
// Block layout: 0-1 key, 2-3 type level 1, 4 type level 2, 5 type level 3,
// 6-7 version in hundredths, 14-15 module key; the rest is not read.
//
// The dictionaries are loaded once on the UI thread; decoding only reads
// them, so one decoder may decode on a worker afterwards (one thread at a
// time).
#pragma once

#include <QString>
#include <memory>

#include "projectcore/electagname.h"

class CElecTagDict;

// Bytes of a nameplate the decoder reads.
constexpr int kNameplateBytes = 32;

class CTagInterface {
 public:
  CTagInterface();
  ~CTagInterface();
  CTagInterface(const CTagInterface&) = delete;
  CTagInterface& operator=(const CTagInterface&) = delete;

  // Loads the dictionaries from the nameplate file; a missing or faulty file
  // leaves them empty (every decoding then gives 0).
  void InitElecTag(const QString& xmlPath);
  // Decodes one block of kNameplateBytes bytes into *out (fields whose lookup
  // fails keep what they held; a module record is appended when level 3 is
  // known). 1 when the level-1 and level-3 names are not empty, else 0; 0 for
  // a null block or record.
  int GetTagName(tagElecTagName* out, const unsigned char* block);

 private:
  std::unique_ptr<CElecTagDict> dict_;
};

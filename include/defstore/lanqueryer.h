// ILanQueryer: the reader of a node's function texts, made by
// IQueryerCreater::CreateLanQueryer. A node's language folder ("LanFunc/")
// holds one file per installed language, named as the language's definition
// file ("LanEng.xml", "LanChs.xml"); the entries of the node's function tree
// name their texts by number in it (schema: platform/defstore/SCHEMA.md,
// "Function texts").
#pragma once

#include <QString>
#include <vector>

#include "defstore/queryercreater.h"

class ILanQueryer : public IQueryer {
 public:
  // Largest text number a file may use.
  static constexpr int kMaxTextNumber = 65535;

  QueryerKind Kind() const override { return QueryerKind::Language; }

  // Loads a text file; 0 when it is missing or faulty (logged). A failed load
  // leaves nothing loaded.
  virtual int LoadFile(const QString& path) = 0;
  // Replaces `table` by the texts of the file loaded last, indexed by their
  // numbers (numbers the file does not give are empty texts); 0 (table
  // untouched) when nothing is loaded.
  virtual int GetLanguageTexts(std::vector<QString>* table) = 0;
};

// CLanQueryerXml: function texts over our XML schema (SCHEMA.md, "Function
// texts").
#include <memory>

#include "catalogxml.h"
#include "defstore/lanqueryer.h"

namespace defstore {

namespace {

const char* const kLanRoot = "FunctionTexts";

class CLanQueryerXml : public ILanQueryer {
 public:
  int LoadFile(const QString& path) override;
  int GetLanguageTexts(std::vector<QString>* table) override;

 private:
  bool loaded_ = false;
  std::vector<QString> table_;
};

int CLanQueryerXml::LoadFile(const QString& path) {
  // The old texts go before anything can fail, so after a failed load GetLanguageTexts returns 0
  // instead of texts from an earlier file.
  loaded_ = false;
  table_.clear();
  CXmlFile file;
  if (!file.Load(path)) return 0;
  CXmlReader rd(file);
  std::vector<QString> table;
  if (rd.ExpectRoot(kLanRoot)) {
    CAttrs root(rd, file.Root());
    root.Known({"language"});
    root.Done();
    int count = 0;
    for (pugi::xml_node n : file.Root().children("Text")) {
      if (!rd.Count(n, count)) break;
      int number = -1;
      CAttrs a(rd, n);
      a.Int("id", number, CAttrs::kRequired);
      a.Done();
      const QString text = ReadElementText(rd, n);
      // A failed id or text ends the loop before number is used as an index.
      if (!rd.Ok()) break;
      // The upper bound also limits how far one entry can make the table grow.
      if (number < 0 || number > kMaxTextNumber) {
        rd.Fail(n, QString("text number %1 outside 0..%2").arg(number).arg(kMaxTextNumber));
        break;
      }
      // A text's number is its index, and ids may come in any order. Ids 0 and 3 give a table of
      // four with empty strings at 1 and 2. A repeated id overwrites the earlier text.
      if (static_cast<int>(table.size()) <= number) table.resize(static_cast<size_t>(number) + 1);
      table[static_cast<size_t>(number)] = text;
    }
  }
  if (!Deliver(rd, std::move(table), &table_, "no text of the file is used")) return 0;
  loaded_ = true;
  return 1;
}

int CLanQueryerXml::GetLanguageTexts(std::vector<QString>* table) {
  if (!table || !loaded_) return 0;
  *table = table_;
  return 1;
}

}  // namespace

}  // namespace defstore

ILanQueryer* IQueryerCreater::CreateLanQueryer() { return Adopt(std::make_unique<defstore::CLanQueryerXml>()); }

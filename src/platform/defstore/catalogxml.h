// Readers shared by the catalogue, function-tree and project queryers: the
// attributes of one element read by name with the unknown ones reported,
// names that become parts of paths, text lists and the communication
// description.
#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

#include "defstore/catalogrecords.h"
#include "defstore/devicerecords.h"
#include "xmlfile.h"

namespace defstore {

// The attributes of one element. Each reader names the attribute it reads;
// Done() reports (as CXmlReader::Unknown) every attribute no reader named.
//
//   CAttrs a(rd, node);
//   a.Int("id", rec.nId);
//   a.Name("key", rec.strKey, kRequired);
//   a.Done();
class CAttrs {
 public:
  static constexpr bool kRequired = true;

  CAttrs(CXmlReader& rd, pugi::xml_node node) : rd_(rd), node_(node) {}

  void Int(const char* name, int& out, bool required = false);
  void Double(const char* name, double& out, bool required = false);
  void Text(const char* name, QString& out, bool required = false);
  // A text that becomes one component of a path: a fault unless
  // win::IsSafePathComponent accepts it (an empty text is allowed when not required).
  void Name(const char* name, QString& out, bool required = false);
  // Names attributes that are read elsewhere (or deliberately passed over).
  void Known(std::initializer_list<const char*> names);
  // Reports the attributes no reader named.
  void Done();

 private:
  bool Present(const char* name, bool required);

  CXmlReader& rd_;
  pugi::xml_node node_;
  std::vector<QString> known_;
};

// The text content of every <tag> child of `parent`, in order (bounded as
// every list is). A child with a nested element is a fault.
QStringList ReadTextList(CXmlReader& rd, pugi::xml_node parent, const char* tag);
// The text content of one element (at most kMaxTextChars characters).
QString ReadElementText(CXmlReader& rd, pugi::xml_node n);

// ReadEach with a reader that also takes the CXmlReader: read(rd, node, T&).
template <class T, class Read>
std::vector<T> ReadAll(CXmlReader& rd, pugi::xml_node parent, const char* tag, Read read) {
  return ReadEach<T>(rd, parent, tag, [&rd, &read](pugi::xml_node n, T& item) { read(rd, n, item); });
}

// Loads a catalogue file whose root element is `root` and reads each <tag>
// child of the root with read(rd, node, T&) into `target` (replaced). The
// root's attributes other than `rootAttributes` are reported. Any fault is
// logged with `consequence`, leaves `target` empty and gives 0.
template <class T, class Read>
int LoadList(const QString& path, const char* root, std::initializer_list<const char*> rootAttributes, const char* tag,
             Read read, std::vector<T>& target, const char* consequence) {
  target.clear();
  CXmlFile file;
  if (!file.Load(path)) return 0;
  CXmlReader rd(file);
  std::vector<T> list;
  if (rd.ExpectRoot(root)) {
    CAttrs a(rd, file.Root());
    a.Known(rootAttributes);
    a.Done();
    list = ReadAll<T>(rd, file.Root(), tag, read);
  }
  return Deliver(rd, std::move(list), &target, consequence);
}

// A <Comm> element of a catalogue (SCHEMA.md, "Communication description").
void ReadCommDescription(CXmlReader& rd, pugi::xml_node comm, _CommDescription_& out);

// A selectable model (<ModuleModel> of a device catalogue, <DeviceModel> of an industry).
void ReadSelModel(CXmlReader& rd, pugi::xml_node n, _SelModelInfo& out);

// One model of a device or module catalogue, read whole when the file loads.
struct CatalogueModel {
  QString model;
  QString detail;
  QString type;
  QString home;  // a device model's home window ("modules", "kelq", "card"); empty: by the device's kind
  bool hasComm = false;
  _CommDescription_ comm;
  std::vector<_DeviceVersionInfo_> versions;
  std::vector<_DeviceExAppendix_> appendices;
  QStringList variables;  // parameter numbers
  std::vector<_SelModelInfo> selModels;
};

// The children of a <Model> or <Module> element of a catalogue: <Comm>,
// <Version>, <Appendix>, <Variable>, <ModuleModel>.
void ReadCatalogueModel(CXmlReader& rd, pugi::xml_node n, CatalogueModel& out);

}  // namespace defstore

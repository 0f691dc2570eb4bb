// The elements the project reader and writer share (SCHEMA.md, "Project
// file"): a node's <Model>, a link address <Comm>, appendix and variable
// entries.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "defstore/commaddress.h"
#include "defstore/devicerecords.h"
#include "xmlfile.h"

namespace defstore {

inline constexpr char kProjectRoot[] = "Project";
inline constexpr char kKindCascade[] = "Cascade";
inline constexpr char kKindIntegration[] = "Integration";

// Writes the model record as attributes and <Text1>/<Text2> children of `n`.
// The texts the project keeps elsewhere (the device's kind and id, a module's
// group) are not written.
void WriteModel(pugi::xml_node n, const _DeviceModel& m);
// Reads what WriteModel wrote into `m`.
void ReadModel(CXmlReader& rd, pugi::xml_node n, _DeviceModel& m);

void WriteComm(pugi::xml_node n, const _Comm_Address_& c);
void ReadComm(CXmlReader& rd, pugi::xml_node n, _Comm_Address_& c);

// <Appendix text1 text2 text3/> entries.
void WriteAppendix(pugi::xml_node parent, const std::vector<_ExAppendixInfo_>& list);
std::vector<_ExAppendixInfo_> ReadAppendix(CXmlReader& rd, pugi::xml_node parent);

// <tag number="..."/> entries.
void WriteNumbers(pugi::xml_node parent, const char* tag, const QStringList& numbers);
QStringList ReadNumbers(CXmlReader& rd, pugi::xml_node parent, const char* tag);

// Removes the temporary files that a save of the project file `path` left
// when it was killed before its rename: regular files named "<file>.XXXXXX"
// (six letters or digits) beside it, as the save's writer names them. Other
// files are never touched. Logs each file removed or that cannot be removed.
void RemoveStaleSaveTemporaries(const QString& path);

// A number as the file keeps it: decimal, the shortest text that reads back
// to the same double.
QString DoubleText(double v);

}  // namespace defstore

// Fuzz target: the RZ330 motor parameter files, ".txt" through the text
// table reader and ".csv" through the line reader, checked against a few
// rows of the page. A file taken names its motor or a value; every value
// taken is one of a row and within its range.
#include "../fuzzfiles.h"
#include "../fuzzsupport.h"
#include "paramcatalog/funcode.h"
#include "rz330panel/rz330logic.h"
#include "utilbox/iutilbox.h"

namespace {

CFunCode Code(const char* number, int decimals) {
  CFunCode c;
  c.number = QString::fromLatin1(number);
  c.decimals = decimals;
  c.minimum = 0;
  c.maximum = 65535;
  return c;
}

void Check(const rz330::tagMotorFileData& d, const std::vector<rz330::struMTParamInfo>& rows) {
  if (!d.ok) {
    FuzzCheck(d.errorText != 0 && d.values.empty(), "a refusal names its text and takes nothing");
    return;
  }
  FuzzCheck(d.hasMotorNumber || !d.values.empty(), "a file taken names its motor or a value");
  for (const auto& [row, raw] : d.values) {
    FuzzCheck(row >= 0 && row < static_cast<int>(rows.size()), "a value of a row");
    FuzzCheck(rz330::InRange(*rows[static_cast<std::size_t>(row)].code, static_cast<long long>(raw)), "within range");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (FuzzQuietLog(), true);
  (void)quiet;
  static CFunCode codes[] = {Code("H00-09", 0), Code("H00-10", 2), Code("H00-30", 0)};
  static const std::vector<rz330::struMTParamInfo> rows = {
      {&codes[0], "Mt_07"}, {&codes[1], "Mt_08"}, {&codes[2], rz330::kHexTag}};
  CIUtilBox util;
  std::vector<tagTxtFileLine> table;
  if (util.AnalyzeAllString(FuzzFile(data, size, "motor.txt"), table)) Check(rz330::ReadMotorTxt(table, rows), rows);
  QStringList lines;
  if (util.OpenAndGetAllFileData(FuzzFile(data, size, "motor.csv"), &lines))
    Check(rz330::ReadMotorCsv(lines, rows, "Elehydraulic_ProductLineRZ330", "1.0"), rows);
  return 0;
}

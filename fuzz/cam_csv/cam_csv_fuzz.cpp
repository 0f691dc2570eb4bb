// Fuzz target: a cam table's CSV file as the workbook layer reads it for the
// special cam points (columns A and B of the first sheet).
#include "../fuzzfiles.h"
#include "../fuzzsupport.h"
#include "office/officefiles.h"
#include "office/workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (FuzzQuietLog(), true);
  (void)quiet;
  office::Workbook book;
  QString error;
  if (!office::ReadCsvWorkbookFile(FuzzFile(data, size, "points.csv"), &book, &error)) return 0;
  for (const office::Sheet& sheet : book.sheets) {
    FuzzCheck(sheet.LastRow() >= sheet.FirstRow() && sheet.LastRow() <= office::kMaxRows, "rows within the sheet");
    for (int row = sheet.FirstRow(); row <= sheet.LastRow() && row < sheet.FirstRow() + 64; ++row) {
      (void)sheet.Text(row, 1);
      (void)sheet.Text(row, 2);
    }
    break;  // the first sheet only
  }
  return 0;
}

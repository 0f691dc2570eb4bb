// Fuzz target: a legacy workbook (.xls) as the workbook layer reads it: the
// structure check, then FreeXL for what passes it, every sheet and cell.
#include "../fuzzfiles.h"
#include "../fuzzsupport.h"
#include "office/officefiles.h"
#include "office/workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (FuzzQuietLog(), true);
  (void)quiet;
  office::Workbook book;
  QString error;
  const QString path = FuzzFile(data, size, "book.xls");
  if (!office::ReadXlsFile(path, &book, &error)) {
    FuzzCheck(book.sheets.empty(), "a refused workbook gives no sheets");
    FuzzCheck(error.startsWith(path + QLatin1Char(':')), "the refusal names the file");
    return 0;
  }
  FuzzCheck(!book.sheets.empty(), "a workbook read has a sheet");
  for (const office::Sheet& sheet : book.sheets) {
    FuzzCheck(sheet.LastRow() >= sheet.FirstRow() && sheet.LastRow() <= office::kMaxRows, "rows within the sheet");
    for (int row = sheet.FirstRow(); row <= sheet.LastRow() && row < sheet.FirstRow() + 64; ++row) {
      for (int column = 1; column <= 8; ++column) (void)sheet.Text(row, column);
    }
  }
  return 0;
}

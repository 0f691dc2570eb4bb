// Fuzz target: an Office Open XML workbook (.xlsx) as the workbook layer
// reads it: the zip package, the workbook and its relationships, shared
// strings, styles and every sheet.
#include "../fuzzfiles.h"
#include "../fuzzsupport.h"
#include "office/officefiles.h"
#include "office/workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (FuzzQuietLog(), true);
  (void)quiet;
  office::Workbook book;
  QString error;
  const QString path = FuzzFile(data, size, "book.xlsx");
  if (!office::ReadXlsxFile(path, &book, &error)) {
    FuzzCheck(book.sheets.empty(), "a refused workbook gives no sheets");
    FuzzCheck(error.startsWith(path + QLatin1Char(':')), "the refusal names the file");
    return 0;
  }
  for (const office::Sheet& sheet : book.sheets) {
    FuzzCheck(sheet.LastRow() >= sheet.FirstRow() && sheet.LastRow() <= office::kMaxRows, "rows within the sheet");
    for (int row = sheet.FirstRow(); row <= sheet.LastRow() && row < sheet.FirstRow() + 64; ++row) {
      for (int column = 1; column <= 8; ++column) (void)sheet.Text(row, column);
    }
  }
  return 0;
}

// Fuzz target: a parameter CSV file as the servo wizard imports it, read by
// its line reader (the device block and the code lines), with the
// integration and the cascade header sizes.
#include "../fuzzfiles.h"
#include "../fuzzsupport.h"
#include "sheetbridge/msexcelhelper.h"

// The reader behind the import, reached as the library's own tests reach it.
struct ExcelSessionAccess {
  static int Read(CMSExcelHelper& helper, const QString& file, int headerLines, std::vector<QStringList>& header,
                  std::vector<QStringList>& codes) {
    return helper.ReadDeviceInfoFromCSV(file, headerLines, header, codes);
  }
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (FuzzQuietLog(), true);
  (void)quiet;
  const QString path = FuzzFile(data, size, "params.csv");
  CMSExcelHelper helper;
  for (int headerLines : {10, 8}) {
    std::vector<QStringList> header, codes;
    const int read = ExcelSessionAccess::Read(helper, path, headerLines, header, codes);
    if (read == 0) {
      FuzzCheck(static_cast<int>(header.size()) == headerLines, "the whole device block");
      for (const QStringList& cells : codes) FuzzCheck(cells.size() <= 64, "a line's cells within the bound");
    } else {
      FuzzCheck(header.empty() && codes.empty(), "a refused file gives no lines");
    }
  }
  return 0;
}

// The parts of a sheet beyond its values as libxlsxwriter writes them: one
// format per distinct cell style (made once per workbook), merged ranges and
// column widths.
#pragma once

#include <xlsxwriter.h>

#include <QString>
#include <vector>

#include "office/workbook.h"

namespace office {

class CXlsxFormats {
 public:
  explicit CXlsxFormats(lxw_workbook* workbook);
  // The format of a cell with `style` (null: none) in a red row or not; null
  // for an unstyled cell outside red rows.
  lxw_format* Get(const CellStyle* style, bool red);

 private:
  struct Entry {
    CellStyle style;
    bool red;
    lxw_format* format;
  };
  lxw_workbook* workbook_;
  lxw_format* red_ = nullptr;
  std::vector<Entry> made_;
};

// Whether a workbook has merged ranges of more than one cell: the streaming
// (constant-memory) writer cannot write them, the in-memory one can.
bool HasMergedRanges(const Workbook& book);

// The column widths and merged ranges of `sheet`; false with a reason.
bool WriteSheetLayout(lxw_worksheet* ws, const Sheet& sheet, CXlsxFormats& formats, QString* why);

}  // namespace office

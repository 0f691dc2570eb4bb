/*
 * Turns cell styles into libxlsxwriter formats and writes a sheet's column widths and merged
 * ranges. Get translates a style field by field through the small helpers and remembers the
 * result, so equal styles share one format across the sheets that use the same CXlsxFormats.
 * WriteSheetLayout takes the formats of merged ranges from there too. It has to run before the
 * sheet's cells are written, because a merge fills its whole range with its own cells.
 */
#include "xlsxformats.h"

#include <algorithm>

namespace office {

namespace {

constexpr lxw_color_t kRedFont = 0xFF0000;  // RGB of the red rows' font

// COLORREF (0x00BBGGRR) as libxlsxwriter's RGB, black named explicitly (its
// 0 means "no colour").
lxw_color_t Rgb(unsigned colourRef) {
  // Swaps the outer bytes and keeps the middle one: 0x00CC8040 becomes 0x4080CC.
  const lxw_color_t rgb = ((colourRef & 0xFF) << 16) | (colourRef & 0xFF00) | ((colourRef >> 16) & 0xFF);
  return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

uint8_t HorizontalOf(HAlign a) {
  switch (a) {
    case HAlign::General: return LXW_ALIGN_NONE;
    case HAlign::Left: return LXW_ALIGN_LEFT;
    case HAlign::Centre: return LXW_ALIGN_CENTER;
    case HAlign::Right: return LXW_ALIGN_RIGHT;
    case HAlign::Fill: return LXW_ALIGN_FILL;
    case HAlign::Justify: return LXW_ALIGN_JUSTIFY;
    case HAlign::CentreAcross: return LXW_ALIGN_CENTER_ACROSS;
    case HAlign::Distributed: return LXW_ALIGN_DISTRIBUTED;
  }
  return LXW_ALIGN_NONE;
}

uint8_t VerticalOf(VAlign a) {
  switch (a) {
    case VAlign::Bottom: return LXW_ALIGN_NONE;  // the file's default
    case VAlign::Top: return LXW_ALIGN_VERTICAL_TOP;
    case VAlign::Centre: return LXW_ALIGN_VERTICAL_CENTER;
    case VAlign::Justify: return LXW_ALIGN_VERTICAL_JUSTIFY;
    case VAlign::Distributed: return LXW_ALIGN_VERTICAL_DISTRIBUTED;
  }
  return LXW_ALIGN_NONE;
}

// Upper bound tested before an underline is narrowed to uint8_t, where a large value would wrap
// into a valid one (257 into 1).
constexpr int kMaxUnderline = LXW_UNDERLINE_DOUBLE_ACCOUNTING;

}  // namespace

// The workbook owns the formats made through it and frees them when it is closed, so neither this
// object nor a pointer from Get may be used after that.
CXlsxFormats::CXlsxFormats(lxw_workbook* workbook) : workbook_(workbook) {}

lxw_format* CXlsxFormats::Get(const CellStyle* style, bool red) {
  if (!style || style->IsDefault()) {
    if (!red) return nullptr;
    // Made on first need, so a workbook without such cells gets no extra format.
    if (!red_) {
      red_ = workbook_add_format(workbook_);
      format_set_font_color(red_, kRedFont);
    }
    return red_;
  }
  // The red flag is part of the key: one style used both inside and outside red rows gives two
  // formats.
  for (const Entry& e : made_) {
    if (e.red == red && e.style == *style) return e.format;
  }
  lxw_format* f = workbook_add_format(workbook_);
  if (style->hasFont) {
    const CellFont& font = style->font;
    if (!font.name.isEmpty()) format_set_font_name(f, font.name.toUtf8().constData());
    if (font.size > 0) format_set_font_size(f, font.size);
    format_set_font_color(f, Rgb(font.colour));
    if (font.bold) format_set_bold(f);
    if (font.italic) format_set_italic(f);
    if (font.strikeout) format_set_font_strikeout(f);
    if (font.shadow) format_set_font_shadow(f);
    if (font.script == LXW_FONT_SUPERSCRIPT || font.script == LXW_FONT_SUBSCRIPT)
      format_set_font_script(f, static_cast<uint8_t>(font.script));
    if (font.underline > 0 && font.underline <= kMaxUnderline)
      format_set_underline(f, static_cast<uint8_t>(font.underline));
  }
  // Comes after the font block so that red replaces the style's own colour; bold, size and the
  // rest stay.
  if (red) format_set_font_color(f, kRedFont);
  // Both alignments go through format_set_align, which keeps horizontal and vertical values apart,
  // so the second call does not undo the first.
  if (style->horizontal != HAlign::General) format_set_align(f, HorizontalOf(style->horizontal));
  if (style->vertical != VAlign::Bottom) format_set_align(f, VerticalOf(style->vertical));
  if (!style->numberFormat.isEmpty()) format_set_num_format(f, style->numberFormat.toUtf8().constData());
  const CellEdge* e = style->edges;
  if (e[0].line > 0) {
    format_set_left(f, static_cast<uint8_t>(e[0].line));
    format_set_left_color(f, Rgb(e[0].colour));
  }
  if (e[1].line > 0) {
    format_set_top(f, static_cast<uint8_t>(e[1].line));
    format_set_top_color(f, Rgb(e[1].colour));
  }
  if (e[2].line > 0) {
    format_set_right(f, static_cast<uint8_t>(e[2].line));
    format_set_right_color(f, Rgb(e[2].colour));
  }
  if (e[3].line > 0) {
    format_set_bottom(f, static_cast<uint8_t>(e[3].line));
    format_set_bottom_color(f, Rgb(e[3].colour));
  }
  // The style is copied, so later searches do not depend on the caller's pointer.
  made_.push_back({*style, red, f});
  return f;
}

bool HasMergedRanges(const Workbook& book) {
  for (const Sheet& sheet : book.sheets) {
    for (const CellRange& m : sheet.Merges()) {
      if (m.Cells() > 1) return true;
    }
  }
  return false;
}

bool WriteSheetLayout(lxw_worksheet* ws, const Sheet& sheet, CXlsxFormats& formats, QString* why) {
  // Runs of columns of one width, one call each.
  const std::map<int, double>& widths = sheet.ColumnWidths();
  // The map is sorted by column, so a run ends at a gap or a new width: {1: 10, 2: 10, 3: 12, 5:
  // 12} gives three calls, for columns 1 to 2, 3 and 5.
  for (auto it = widths.begin(); it != widths.end();) {
    auto end = std::next(it);
    int last = it->first;
    while (end != widths.end() && end->first == last + 1 && end->second == it->second) last = (end++)->first;
    const lxw_error e = worksheet_set_column(ws, static_cast<lxw_col_t>(it->first - 1),
                                             static_cast<lxw_col_t>(last - 1), it->second, nullptr);
    if (e != LXW_NO_ERROR) {
      *why = QString::fromUtf8(lxw_strerror(e));
      return false;
    }
    it = end;
  }
  // A merged range takes its top-left cell's format; the cells written
  // afterwards keep their own.
  for (const CellRange& m : sheet.Merges()) {
    if (m.Cells() < 2) continue;  // a file cannot hold a one-cell merge, nor needs one
    // Style and redness come from the first row alone, even when the range spans several rows.
    lxw_format* f = formats.Get(sheet.Style(m.firstRow, m.firstColumn), sheet.IsRowRed(m.firstRow));
    const lxw_error e =
        worksheet_merge_range(ws, static_cast<lxw_row_t>(m.firstRow - 1), static_cast<lxw_col_t>(m.firstColumn - 1),
                              static_cast<lxw_row_t>(m.lastRow - 1), static_cast<lxw_col_t>(m.lastColumn - 1), "", f);
    if (e != LXW_NO_ERROR) {
      *why = QString::fromUtf8(lxw_strerror(e));
      return false;
    }
  }
  return true;
}

}  // namespace office

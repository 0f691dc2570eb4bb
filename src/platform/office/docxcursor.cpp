// The document model and its cursor: typing, paragraph marks, tables,
// moves and pictures.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>

#include "office/docxdocument.h"

namespace office {

namespace {

// Long long keeps the products in InsertPicture in 64 bits. A picture 100 pixels wide comes to
// 952,500 EMU.
constexpr long long kEmuPerPixel = 9525;  // 914400 EMU per inch at 96 pixels per inch
constexpr int kDefaultSize = 12;          // points

// A picture counts as one position, so the cursor steps over it like a character, and SplitRunsAt
// can find no offset inside it to cut at.
int RunLength(const DocxRun& run) { return run.picture >= 0 ? 1 : static_cast<int>(run.text.size()); }

// Splits the paragraph's runs so that one starts at `offset`; returns its index.
size_t SplitRunsAt(DocxParagraph& p, int offset) {
  // Offsets count from the start of the paragraph. With runs "abc" and "de", offset 3 returns 1
  // and leaves the runs alone, while offset 4 cuts "de" into "d" and "e" and returns 2. An offset
  // at or past the end returns the run count, which callers use as an insertion point and not as
  // an element to read.
  int pos = 0;
  for (size_t i = 0; i < p.runs.size(); ++i) {
    const int len = RunLength(p.runs[i]);
    if (offset == pos) return i;
    if (offset < pos + len) {
      // The tail is copied before the head is cut, so it keeps the font. The insertion may move
      // the runs in memory, so nothing here may hold a reference to one across it.
      DocxRun tail = p.runs[i];
      tail.text = p.runs[i].text.mid(offset - pos);
      p.runs[i].text.truncate(offset - pos);
      p.runs.insert(p.runs.begin() + static_cast<long>(i) + 1, tail);
      return i + 1;
    }
    pos += len;
  }
  return p.runs.size();
}

// Cuts the paragraph in two: `p` keeps what lies before `offset`, and the returned tail takes the
// rest with the same alignment. At the end of the paragraph the tail has no runs, which is how a
// new empty paragraph comes about. The caller has to insert the tail, or its text is lost.
DocxParagraph SplitParagraph(DocxParagraph& p, int offset) {
  const size_t at = SplitRunsAt(p, offset);
  DocxParagraph tail;
  tail.alignment = p.alignment;
  tail.runs.assign(p.runs.begin() + static_cast<long>(at), p.runs.end());
  p.runs.erase(p.runs.begin() + static_cast<long>(at), p.runs.end());
  return tail;
}

}  // namespace

QString DocxParagraph::Text() const {
  QString text;
  for (const DocxRun& r : runs) text += r.text;
  return text;
}

// Length is in cursor positions, not characters of Text(). A picture run made by InsertPicture has
// no text yet counts as one here, so a cursor offset can't be used as an index into Text() once
// the paragraph holds pictures.
int DocxParagraph::Length() const {
  int n = 0;
  for (const DocxRun& r : runs) n += RunLength(r);
  return n;
}

// Each story starts with one empty block or paragraph, because the cursor indexes these lists
// without a check for empty ones.
DocxDocument::DocxDocument() {
  font_.size = kDefaultSize;
  body_.emplace_back();
  header_.emplace_back();
  footer_.emplace_back();
}

// The story is tested first, since in a header or footer cursor_.block indexes that story's own
// paragraphs and may lie outside body_.
bool DocxDocument::InTable() const {
  return story_ == Story::Body && body_[static_cast<size_t>(cursor_.block)].isTable;
}

bool DocxDocument::CursorInTable() const { return InTable(); }
int DocxDocument::CursorRow() const { return InTable() ? cursor_.row : -1; }
int DocxDocument::CursorColumn() const { return InTable() ? cursor_.column : -1; }

DocxTable& DocxDocument::CurrentTable() { return body_[static_cast<size_t>(cursor_.block)].table; }

// Resolves the cursor to a paragraph for editing, and can move the cursor: from a row's end mark
// it first steps back to the end of the row's last cell. Callers must therefore read
// cursor_.offset after this call. The reference is good until something is inserted into the list
// that holds the paragraph.
DocxParagraph& DocxDocument::CurrentParagraph() {
  switch (story_) {
    case Story::Header: return header_[static_cast<size_t>(cursor_.block)];
    case Story::Footer: return footer_[static_cast<size_t>(cursor_.block)];
    case Story::Body: break;
  }
  DocxBlock& b = body_[static_cast<size_t>(cursor_.block)];
  if (!b.isTable) return b.paragraph;
  if (cursor_.column >= b.table.columns) EnterCell(cursor_.row, b.table.columns - 1, true);
  return b.table.cells[static_cast<size_t>(cursor_.row)][static_cast<size_t>(cursor_.column)]
                      [static_cast<size_t>(cursor_.paragraph)];
}

const DocxParagraph* DocxDocument::CurrentParagraphConst() const {
  switch (story_) {
    case Story::Header: return &header_[static_cast<size_t>(cursor_.block)];
    case Story::Footer: return &footer_[static_cast<size_t>(cursor_.block)];
    case Story::Body: break;
  }
  const DocxBlock& b = body_[static_cast<size_t>(cursor_.block)];
  if (!b.isTable) return &b.paragraph;
  // A row's end mark belongs to no paragraph, and a const method can't step off it as
  // CurrentParagraph does, so null is returned. Alignment() turns that into 0.
  if (cursor_.column >= b.table.columns) return nullptr;
  return &b.table.cells[static_cast<size_t>(cursor_.row)][static_cast<size_t>(cursor_.column)]
                       [static_cast<size_t>(cursor_.paragraph)];
}

// Gives the list that a new paragraph mark goes into. It is null for body text outside a table,
// where paragraphs sit in separate blocks of body_ and the caller has to insert a block instead.
// Like CurrentParagraph, it moves the cursor off a row's end mark.
std::vector<DocxParagraph>* DocxDocument::CurrentParagraphList() {
  switch (story_) {
    case Story::Header: return &header_;
    case Story::Footer: return &footer_;
    case Story::Body: break;
  }
  if (!InTable()) return nullptr;
  DocxTable& t = CurrentTable();
  if (cursor_.column >= t.columns) EnterCell(cursor_.row, t.columns - 1, true);
  return &t.cells[static_cast<size_t>(cursor_.row)][static_cast<size_t>(cursor_.column)];
}

void DocxDocument::SetAlignment(int alignment) { CurrentParagraph().alignment = alignment; }

int DocxDocument::Alignment() const {
  const DocxParagraph* p = CurrentParagraphConst();
  return p ? p->alignment : 0;
}

// Puts a run at the cursor and moves the cursor past it; `length` must equal the run's RunLength
// or the offset drifts from the text. Typing "X" at offset 2 of "abcd" in the same font splits it
// into "ab" and "cd", joins the first to make "abX", and leaves the offset at 3.
void DocxDocument::InsertRun(const DocxRun& run, int length) {
  DocxParagraph& p = CurrentParagraph();
  const size_t at = SplitRunsAt(p, cursor_.offset);
  // Text typed in the font of the run before it joins that run.
  if (run.picture < 0 && at > 0 && p.runs[at - 1].picture < 0 && p.runs[at - 1].font == run.font) {
    p.runs[at - 1].text += run.text;
  } else {
    p.runs.insert(p.runs.begin() + static_cast<long>(at), run);
  }
  cursor_.offset += length;
}

void DocxDocument::TypeText(const QString& text) {
  QString chunk;
  // Text is gathered up to a paragraph mark and inserted as one run. It has to be flushed before
  // TypeParagraph, which splits at the cursor, or the waiting text would land in the new
  // paragraph.
  auto flush = [&] {
    if (chunk.isEmpty()) return;
    DocxRun run;
    run.text = chunk;
    run.font = font_;
    InsertRun(run, static_cast<int>(chunk.size()));
    chunk.clear();
  };
  for (QChar ch : text) {
    if (ch == u'\r' || ch == u'\n') {
      flush();
      TypeParagraph();
    } else {
      chunk += ch;
    }
  }
  flush();
}

void DocxDocument::TypeParagraph() {
  if (story_ == Story::Body && !InTable()) {
    DocxParagraph tail = SplitParagraph(body_[static_cast<size_t>(cursor_.block)].paragraph, cursor_.offset);
    DocxBlock block;
    block.paragraph = std::move(tail);
    body_.insert(body_.begin() + cursor_.block + 1, std::move(block));
    ++cursor_.block;
    cursor_.offset = 0;
    return;
  }
  // This test must come before CurrentParagraphList, which would move the cursor from the end mark
  // into the last cell and let the split go ahead there.
  if (InTable() && cursor_.column >= CurrentTable().columns) return;  // a row's end mark takes no text
  std::vector<DocxParagraph>* list = CurrentParagraphList();
  // In a table cell the paragraph index is cursor_.paragraph, but a header or footer is a flat
  // list indexed by cursor_.block. The step forward below makes the same choice.
  const int index = story_ == Story::Body ? cursor_.paragraph : cursor_.block;
  DocxParagraph tail = SplitParagraph((*list)[static_cast<size_t>(index)], cursor_.offset);
  list->insert(list->begin() + index + 1, std::move(tail));
  if (story_ == Story::Body) {
    ++cursor_.paragraph;
  } else {
    ++cursor_.block;
  }
  cursor_.offset = 0;
}

// Puts the table ahead of the text that follows the cursor and enters its first cell. In
// mid-paragraph the text is split round the table; at offset 0 the whole paragraph moves below it.
// Either way a block follows the table, which LeaveTableBelow relies on. Inside a table, in a
// header or footer, or with sizes out of range, nothing changes and false is returned.
bool DocxDocument::AddTable(int rows, int columns) {
  if (story_ != Story::Body || InTable()) return false;
  if (rows < 1 || columns < 1 || rows > kMaxTableRows || columns > kMaxTableColumns) return false;
  int at = cursor_.block;
  if (cursor_.offset > 0) {
    DocxParagraph tail = SplitParagraph(body_[static_cast<size_t>(at)].paragraph, cursor_.offset);
    DocxBlock block;
    block.paragraph = std::move(tail);
    body_.insert(body_.begin() + at + 1, std::move(block));
    ++at;
  }
  DocxBlock table;
  table.isTable = true;
  table.table.rows = rows;
  table.table.columns = columns;
  table.table.font = font_;
  // Every cell starts with one empty paragraph, because EnterCell calls back() on the cell and
  // saving writes one w:p for each paragraph found.
  table.table.cells.assign(static_cast<size_t>(rows), std::vector<std::vector<DocxParagraph>>(
                                                          static_cast<size_t>(columns), std::vector<DocxParagraph>(1)));
  body_.insert(body_.begin() + at, std::move(table));
  cursor_ = Cursor{};
  cursor_.block = at;
  EnterCell(0, 0, false);
  return true;
}

// Places the cursor in a cell of the table at cursor_.block, so that block must be set first and
// be a table. A column equal to the column count stands for the row's end mark, which has no cell
// to look up. With `atEnd` the cursor goes behind the last paragraph's text, otherwise to the
// cell's start.
void DocxDocument::EnterCell(int row, int column, bool atEnd) {
  const DocxTable& t = body_[static_cast<size_t>(cursor_.block)].table;
  cursor_.row = row;
  cursor_.column = column;
  cursor_.paragraph = 0;
  cursor_.offset = 0;
  if (column >= t.columns) return;  // the row's end mark
  const auto& cell = t.cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
  if (atEnd) {
    cursor_.paragraph = static_cast<int>(cell.size()) - 1;
    cursor_.offset = cell.back().Length();
  }
}

void DocxDocument::LeaveTableBelow() {
  // The column is kept before the reset so that a table directly below is entered in the same
  // column where it has one. From column 3 into a table of two columns, the cursor lands in column
  // 1.
  const int column = cursor_.column;
  ++cursor_.block;
  cursor_.row = cursor_.column = -1;
  cursor_.paragraph = cursor_.offset = 0;
  if (body_[static_cast<size_t>(cursor_.block)].isTable)
    EnterCell(0, std::max(0, std::min(column, body_[static_cast<size_t>(cursor_.block)].table.columns - 1)), false);
}

// Steps one position through text, paragraphs, cells and rows, counting the change to the next
// paragraph as a step. Leaving the last cell of an inner row goes straight to the next row, but
// the last row has its end mark as one more stop before the block below. False means that the
// story ends here.
bool DocxDocument::MoveRight() {
  if (!InTable()) {
    const DocxParagraph* p = CurrentParagraphConst();
    if (cursor_.offset < p->Length()) {
      ++cursor_.offset;
      return true;
    }
    if (story_ != Story::Body) {
      std::vector<DocxParagraph>* list = CurrentParagraphList();
      if (cursor_.block + 1 >= static_cast<int>(list->size())) return false;
      ++cursor_.block;
      cursor_.offset = 0;
      return true;
    }
    if (cursor_.block + 1 >= static_cast<int>(body_.size())) return false;
    ++cursor_.block;
    cursor_.offset = 0;
    if (body_[static_cast<size_t>(cursor_.block)].isTable) EnterCell(0, 0, false);
    return true;
  }
  DocxTable& t = CurrentTable();
  if (cursor_.column >= t.columns) {
    if (cursor_.row + 1 < t.rows) {
      EnterCell(cursor_.row + 1, 0, false);
    } else {
      LeaveTableBelow();
    }
    return true;
  }
  const auto& cell = t.cells[static_cast<size_t>(cursor_.row)][static_cast<size_t>(cursor_.column)];
  if (cursor_.offset < cell[static_cast<size_t>(cursor_.paragraph)].Length()) {
    ++cursor_.offset;
  } else if (cursor_.paragraph + 1 < static_cast<int>(cell.size())) {
    ++cursor_.paragraph;
    cursor_.offset = 0;
  } else if (cursor_.column + 1 < t.columns) {
    EnterCell(cursor_.row, cursor_.column + 1, false);
  } else if (cursor_.row + 1 < t.rows) {
    EnterCell(cursor_.row + 1, 0, false);
  } else {
    EnterCell(cursor_.row, t.columns, false);  // the last row's end mark
  }
  return true;
}

// Runs the path of MoveRight backwards, entering paragraphs, cells and blocks at their ends. From
// a first cell it leaves for the block above, and at the very start of the story it returns false
// with the cursor unmoved.
bool DocxDocument::MoveLeft() {
  if (!InTable()) {
    if (cursor_.offset > 0) {
      --cursor_.offset;
      return true;
    }
    if (cursor_.block == 0) return false;
    EnterBlockEnd(cursor_.block - 1);
    return true;
  }
  DocxTable& t = CurrentTable();
  if (cursor_.column >= t.columns) {
    EnterCell(cursor_.row, t.columns - 1, true);
    return true;
  }
  if (cursor_.offset > 0) {
    --cursor_.offset;
  } else if (cursor_.paragraph > 0) {
    --cursor_.paragraph;
    cursor_.offset = t.cells[static_cast<size_t>(cursor_.row)][static_cast<size_t>(cursor_.column)]
                            [static_cast<size_t>(cursor_.paragraph)]
                                .Length();
  } else if (cursor_.column > 0) {
    EnterCell(cursor_.row, cursor_.column - 1, true);
  } else if (cursor_.row > 0) {
    EnterCell(cursor_.row - 1, t.columns - 1, true);
  } else {
    if (cursor_.block == 0) return false;
    EnterBlockEnd(cursor_.block - 1);
  }
  return true;
}

void DocxDocument::EnterBlockEnd(int block) {
  // The cursor is reset and the block set before anything else, since CurrentParagraphList and
  // EnterCell both read it.
  cursor_ = Cursor{};
  cursor_.block = block;
  if (story_ != Story::Body) {
    cursor_.offset = (*CurrentParagraphList())[static_cast<size_t>(block)].Length();
    return;
  }
  const DocxBlock& b = body_[static_cast<size_t>(block)];
  if (b.isTable) {
    EnterCell(b.table.rows - 1, b.table.columns, true);  // the last row's end mark
  } else {
    cursor_.offset = b.paragraph.Length();
  }
}

bool DocxDocument::MoveDown() {
  if (InTable()) {
    DocxTable& t = CurrentTable();
    if (cursor_.row + 1 < t.rows) {
      EnterCell(cursor_.row + 1, std::min(cursor_.column, t.columns - 1), false);
    } else {
      LeaveTableBelow();
    }
    return true;
  }
  if (story_ != Story::Body) {
    std::vector<DocxParagraph>* list = CurrentParagraphList();
    if (cursor_.block + 1 >= static_cast<int>(list->size())) return false;
    ++cursor_.block;
    // The offset is cut to the length of the new paragraph and the old one is not remembered, so
    // passing through a short line loses the column: from offset 10 through a line of 3, the
    // cursor stays at 3.
    cursor_.offset = std::min(cursor_.offset, (*list)[static_cast<size_t>(cursor_.block)].Length());
    return true;
  }
  if (cursor_.block + 1 >= static_cast<int>(body_.size())) return false;
  ++cursor_.block;
  const DocxBlock& b = body_[static_cast<size_t>(cursor_.block)];
  if (b.isTable) {
    EnterCell(0, 0, false);
  } else {
    cursor_.offset = std::min(cursor_.offset, b.paragraph.Length());
  }
  return true;
}

bool DocxDocument::MoveUp() {
  if (InTable() && cursor_.row > 0) {
    EnterCell(cursor_.row - 1, std::min(cursor_.column, CurrentTable().columns - 1), false);
    return true;
  }
  if (cursor_.block == 0) return false;
  if (story_ != Story::Body) {
    --cursor_.block;
    cursor_.offset = std::min(cursor_.offset, (*CurrentParagraphList())[static_cast<size_t>(cursor_.block)].Length());
    return true;
  }
  // Read before the block changes, because InTable() looks at the block the cursor is on. An
  // offset inside a cell means nothing in the paragraph above, so 0 is used.
  const int offset = InTable() ? 0 : cursor_.offset;
  --cursor_.block;
  cursor_.row = cursor_.column = -1;
  cursor_.paragraph = 0;
  const DocxBlock& b = body_[static_cast<size_t>(cursor_.block)];
  if (b.isTable) {
    EnterCell(b.table.rows - 1, 0, false);
  } else {
    cursor_.offset = std::min(offset, b.paragraph.Length());
  }
  return true;
}

// Stores the picture and puts a run naming its index in pictures_ at the cursor. Failures return
// before either is changed, with the reason in `error` if it is given. Inserting the same file
// twice stores its bytes twice.
bool DocxDocument::InsertPicture(const QString& path, QString* error) {
  QImageReader reader(path);
  const QSize size = reader.size();
  const QByteArray format = reader.format().toLower();
  if (!reader.canRead() || !size.isValid() || size.isEmpty()) {
    if (error) *error = QStringLiteral("%1: not a picture that can be read").arg(path);
    return false;
  }
  DocxPicture pic;
  pic.pixels = size;
  if (format == "png" || format == "jpeg" || format == "jpg" || format == "gif" || format == "bmp") {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      if (error) *error = QStringLiteral("%1: %2").arg(path, f.errorString());
      return false;
    }
    // These formats keep the file's own bytes, so nothing is encoded again. The extension must be
    // one that Save declares a content type for, which is why "jpg" becomes "jpeg".
    pic.bytes = f.readAll();
    pic.extension = format == "jpg" ? QStringLiteral("jpeg") : QString::fromLatin1(format);
  } else {
    // Other formats go into the document as PNG.
    const QImage image = reader.read();
    if (image.isNull()) {
      if (error) *error = QStringLiteral("%1: %2").arg(path, reader.errorString());
      return false;
    }
    QBuffer buffer(&pic.bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    pic.extension = QStringLiteral("png");
  }
  pic.contentType = QStringLiteral("image/") + pic.extension;
  pic.widthEmu = static_cast<long long>(size.width()) * kEmuPerPixel;
  pic.heightEmu = static_cast<long long>(size.height()) * kEmuPerPixel;
  if (pic.widthEmu > kTextWidthEmu) {
    // The height is scaled first, while widthEmu still holds the full width. Setting the width
    // before this line would make the ratio 1 and stretch the picture.
    pic.heightEmu = pic.heightEmu * kTextWidthEmu / pic.widthEmu;
    pic.widthEmu = kTextWidthEmu;
  }
  pictures_.push_back(std::move(pic));
  DocxRun run;
  run.font = font_;
  run.picture = static_cast<int>(pictures_.size()) - 1;
  InsertRun(run, 1);
  return true;
}

void DocxDocument::SeekView(Story story) {
  if (story == story_) return;
  // The body's position alone is kept. Going from header to footer leaves bodyCursor_ as it was,
  // so a later return to the body still finds the old place.
  if (story_ == Story::Body) bodyCursor_ = cursor_;
  story_ = story;
  if (story == Story::Body) {
    cursor_ = bodyCursor_;
    return;
  }
  // The header or footer is entered at the end of its last paragraph.
  const std::vector<DocxParagraph>& list = story == Story::Header ? header_ : footer_;
  cursor_ = Cursor{};
  cursor_.block = static_cast<int>(list.size()) - 1;
  cursor_.offset = list.back().Length();
}

}  // namespace office

// A word-processing document held in memory and saved as .docx (Office Open
// XML over libzip), with a cursor that moves and types the way a word
// processor's selection does.
//
// The document has three stories: the body (paragraphs and tables), the page
// header and the page footer (paragraphs). The cursor is in one story at a
// time (SeekView); in the body it stands in a paragraph at a character
// position, or in a table cell. Typing inserts at the cursor in the typing
// font; a paragraph mark splits the paragraph, the new one keeping the
// alignment. A table is added at the cursor's paragraph, before its text
// after the cursor, and the cursor goes into its first cell. Inside a table,
// MoveRight past the end of a cell's text goes to the next cell (after a
// row's last cell, the next row's first), past the table's last cell to the
// last row's end mark, and from there to the paragraph below the table;
// MoveDown goes to the same column of the next row, and from the last row to
// the paragraph below the table.
// Pictures are inline, typed at the cursor like one character.
//
// Sizes are in points, colours are COLORREF values (0x00BBGGRR), alignments
// are 0 left, 1 centred, 2 right, 3 justified.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

namespace office {

struct DocxFont {
  QString name;
  int size = 12;  // points
  bool bold = false;
  bool italic = false;
  unsigned colour = 0;  // COLORREF
  bool operator==(const DocxFont&) const = default;
};

struct DocxRun {
  QString text;
  DocxFont font;
  int picture = -1;  // index into the document's pictures; text is empty then
};

struct DocxParagraph {
  std::vector<DocxRun> runs;
  int alignment = 0;
  QString Text() const;
  int Length() const;  // characters, a picture counting as one
};

struct DocxTable {
  int rows = 0;
  int columns = 0;
  DocxFont font;  // typing font when the table was made
  // cells[row][column]: the paragraphs of the cell (at least one).
  std::vector<std::vector<std::vector<DocxParagraph>>> cells;
};

struct DocxBlock {
  bool isTable = false;
  DocxParagraph paragraph;  // when not a table
  DocxTable table;          // when a table
};

struct DocxPicture {
  QByteArray bytes;
  QString extension;  // "png", "jpeg", "gif", "bmp"
  QString contentType;
  QSize pixels;
  long long widthEmu = 0;  // size in the document
  long long heightEmu = 0;
};

class DocxDocument {
 public:
  enum class Story { Body, Header, Footer };

  DocxDocument();

  // Font of the text typed next (and of paragraph marks).
  DocxFont& TypingFont() { return font_; }
  const DocxFont& TypingFont() const { return font_; }
  // Alignment of the paragraph at the cursor.
  void SetAlignment(int alignment);
  int Alignment() const;

  void TypeText(const QString& text);
  void TypeParagraph();
  // False (and nothing changes) when rows or columns are below 1, or above
  // kMaxTableRows / kMaxTableColumns, or the cursor is not in the body.
  bool AddTable(int rows, int columns);
  bool MoveLeft();
  bool MoveRight();
  bool MoveUp();
  bool MoveDown();
  // Inserts the picture file at the cursor, scaled down to the text width
  // when wider. False with a reason when the file is missing or no picture.
  bool InsertPicture(const QString& path, QString* error);
  void SeekView(Story story);
  Story CurrentStory() const { return story_; }

  // Where the cursor is, for callers that check their steps.
  bool CursorInTable() const;
  int CursorRow() const;     // in a table: row from 0; else -1
  int CursorColumn() const;  // in a table: column from 0 (columns = the row's end mark); else -1

  const std::vector<DocxBlock>& Body() const { return body_; }
  const std::vector<DocxParagraph>& Header() const { return header_; }
  const std::vector<DocxParagraph>& Footer() const { return footer_; }
  const std::vector<DocxPicture>& Pictures() const { return pictures_; }

  // Saves the package atomically to `path`.
  bool Save(const QString& path, QString* error) const;

  static constexpr int kMaxTableRows = 32767;
  static constexpr int kMaxTableColumns = 63;
  static constexpr long long kTextWidthEmu = 5274310;  // A4 with 3.17 cm side margins

 private:
  struct Cursor {
    int block = 0;  // body: block index; header/footer: paragraph index
    int row = -1;   // table cell, when block is a table
    int column = -1;
    int paragraph = 0;  // paragraph within the cell
    int offset = 0;     // character position within the paragraph
  };

  DocxParagraph& CurrentParagraph();
  const DocxParagraph* CurrentParagraphConst() const;
  std::vector<DocxParagraph>* CurrentParagraphList();
  void InsertRun(const DocxRun& run, int length);
  bool InTable() const;
  DocxTable& CurrentTable();
  void EnterCell(int row, int column, bool atEnd);
  // The cursor to the end of a block (a table: its last row's end mark).
  void EnterBlockEnd(int block);
  void LeaveTableBelow();

  DocxFont font_;
  std::vector<DocxBlock> body_;
  std::vector<DocxParagraph> header_;
  std::vector<DocxParagraph> footer_;
  std::vector<DocxPicture> pictures_;
  Story story_ = Story::Body;
  Cursor cursor_;
  Cursor bodyCursor_;  // kept while the cursor is in the header or footer
};

}  // namespace office

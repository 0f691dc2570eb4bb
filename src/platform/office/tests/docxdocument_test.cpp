// The .docx document model: the cursor's typing, paragraph marks, tables and
// moves, the header and footer, pictures, and the saved package as our XML
// checks and python-docx read it.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include "office/docxdocument.h"
#include "office/officefiles.h"
#include "officetestfiles.h"

using office::DocxDocument;

namespace {

// Does not look at isTable, so block must be the index of a paragraph.
QString BodyText(const DocxDocument& d, size_t block) { return d.Body()[block].paragraph.Text(); }

}  // namespace

// Typing and moving right fills the table row by row, and the text typed after leaving it lands in
// a paragraph below.
TEST(DocxCursorTest, ATableIsFilledCellByCellAndLeftBelow) {
  DocxDocument d;
  d.TypeText("before");
  d.TypeParagraph();
  ASSERT_TRUE(d.AddTable(2, 2));
  EXPECT_TRUE(d.CursorInTable());
  // From "b", the end of the first row, one move reaches the first cell of the next row, which is
  // why "c" lands there without an extra step.
  const char* texts[] = {"a", "b", "c", "d"};
  for (const char* t : texts) {
    d.TypeText(t);
    d.MoveRight();
  }
  // After the table's last cell: the last row's end mark; once more right
  // (and down, which finds nothing below) leaves the table.
  EXPECT_EQ(d.CursorColumn(), 2);
  d.MoveRight();
  d.MoveDown();
  EXPECT_FALSE(d.CursorInTable());
  d.TypeText("after");
  // Three blocks, not four: the empty paragraph made before AddTable does not remain as an extra
  // block beside the table.
  ASSERT_EQ(d.Body().size(), 3u);
  EXPECT_EQ(BodyText(d, 0), "before");
  ASSERT_TRUE(d.Body()[1].isTable);
  // Indexed by row, column and then paragraph within the cell.
  const auto& cells = d.Body()[1].table.cells;
  EXPECT_EQ(cells[0][0][0].Text(), "a");
  EXPECT_EQ(cells[0][1][0].Text(), "b");
  EXPECT_EQ(cells[1][0][0].Text(), "c");
  EXPECT_EQ(cells[1][1][0].Text(), "d");
  EXPECT_EQ(BodyText(d, 2), "after");
}

// Follows the cursor through three rows of two columns, then out of the table at the bottom and
// back in.
TEST(DocxCursorTest, MovesInsideAndAroundATable) {
  DocxDocument d;
  ASSERT_TRUE(d.AddTable(3, 2));
  d.TypeText("x");
  EXPECT_TRUE(d.MoveDown());  // same column, next row
  EXPECT_EQ(d.CursorRow(), 1);
  EXPECT_EQ(d.CursorColumn(), 0);
  EXPECT_TRUE(d.MoveLeft());  // from a row's first cell to the row above's last cell
  EXPECT_EQ(d.CursorRow(), 0);
  EXPECT_EQ(d.CursorColumn(), 1);
  EXPECT_TRUE(d.MoveRight());  // and back
  EXPECT_EQ(d.CursorRow(), 1);
  EXPECT_EQ(d.CursorColumn(), 0);
  EXPECT_TRUE(d.MoveLeft());
  // Accepts either result of MoveUp, as long as a successful move stays inside the table.
  EXPECT_TRUE(d.MoveUp() == false || d.CursorInTable());  // first row: nothing above the table
  EXPECT_FALSE(d.AddTable(1, 1));                         // no table inside a table
  // From row 0 the three moves reach row 1, row 2 and then the paragraph below.
  d.MoveDown();
  d.MoveDown();
  d.MoveDown();  // past the last row: the paragraph below
  EXPECT_FALSE(d.CursorInTable());
  EXPECT_FALSE(d.MoveDown());  // the end of the document
  EXPECT_TRUE(d.MoveUp());     // back into the last row
  // Row 2 is the last of three, so coming back from below enters at the bottom and not at the top.
  EXPECT_EQ(d.CursorRow(), 2);
}

TEST(DocxCursorTest, TablesWithoutRowsOrColumnsAreRefused) {
  DocxDocument d;
  // Zero rows, zero columns, a negative count, and one row more than the limit.
  for (auto [rows, columns] : {std::pair{0, 1}, {1, 0}, {-1, 4}, {DocxDocument::kMaxTableRows + 1, 1}}) {
    EXPECT_FALSE(d.AddTable(rows, columns)) << rows << "x" << columns;
  }
  // A refused table must leave the document as it began: one block, with the cursor outside any
  // table.
  EXPECT_EQ(d.Body().size(), 1u);
  EXPECT_FALSE(d.CursorInTable());
}

TEST(DocxCursorTest, TypingInsertsAtTheCursorAndParagraphMarksKeepAlignment) {
  DocxDocument d;
  d.SetAlignment(1);
  // TypingFont gives access to the font of text typed from here on; text already in the paragraph
  // keeps its own.
  d.TypingFont().size = 16;
  d.TypeText("acd");
  // Two moves left from the end of "acd" put the cursor between "a" and "c".
  d.MoveLeft();
  d.MoveLeft();
  d.TypingFont().size = 12;
  d.TypeText("b");
  EXPECT_EQ(BodyText(d, 0), "abcd");
  // The size 12 "b" splits the size 16 run, leaving "a", "b" and "cd", so index 1 is the new text.
  ASSERT_EQ(d.Body()[0].paragraph.runs.size(), 3u);
  EXPECT_EQ(d.Body()[0].paragraph.runs[1].font.size, 12);
  // The cursor stands after "b"; two moves pass "c" and "d", and the third finds the end of the
  // document.
  d.MoveRight();
  d.MoveRight();
  EXPECT_FALSE(d.MoveRight());
  d.TypeParagraph();
  EXPECT_EQ(d.Alignment(), 1);  // the new paragraph keeps the alignment
  // Changes the cursor's paragraph alone; the first one must still be centred.
  d.SetAlignment(0);
  EXPECT_EQ(d.Body()[0].paragraph.alignment, 1);
  EXPECT_EQ(d.Body()[1].paragraph.alignment, 0);
  d.TypeText("line\rnext");  // a carriage return is a paragraph mark
  // The body had two paragraphs, and the carriage return makes the third, which holds "next".
  EXPECT_EQ(d.Body().size(), 3u);
  EXPECT_EQ(BodyText(d, 2), "next");
}

// Header, footer and body each have a cursor position. Back in the body, typing goes on after
// "body", which gives "body text".
TEST(DocxCursorTest, HeaderAndFooterKeepTheBodyCursor) {
  DocxDocument d;
  d.TypeText("body");
  d.SeekView(DocxDocument::Story::Header);
  d.TypeText("head");
  d.SetAlignment(1);
  d.SeekView(DocxDocument::Story::Footer);
  d.TypeText("foot");
  d.SeekView(DocxDocument::Story::Body);
  d.TypeText(" text");
  EXPECT_EQ(BodyText(d, 0), "body text");
  EXPECT_EQ(d.Header()[0].Text(), "head");
  EXPECT_EQ(d.Header()[0].alignment, 1);
  EXPECT_EQ(d.Footer()[0].Text(), "foot");
}

class DocxSaveTest : public ::testing::Test {
 protected:
  // Runs after each test while dir_ still exists, so every document a test saved there is opened
  // by the independent readers, even if the test itself does not read it.
  void TearDown() override { officetest::ExpectIndependentReadersOpenAll(dir_.path()); }
  // name and format are independent, so a file's extension can disagree with its content. EXPECT
  // is used because the ASSERT macros need a function that returns void.
  QString MakePicture(const char* name, int w, int h, const char* format) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString path = dir_.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(img.save(path, format));
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(DocxSaveTest, ThePackageOpensInAnIndependentReader) {
  DocxDocument d;
  QString error;
  d.SeekView(DocxDocument::Story::Header);
  // PNG data under a .gif name: the package is later expected to hold it as media/image1.png, by
  // content and not by name.
  ASSERT_TRUE(d.InsertPicture(MakePicture("logo.gif", 40, 20, "PNG"), &error)) << error.toStdString();
  d.TypeText("Header   ");
  d.SetAlignment(1);
  d.SeekView(DocxDocument::Story::Footer);
  d.TypeText("Footer");
  d.SeekView(DocxDocument::Story::Body);
  d.TypingFont().size = 17;
  d.SetAlignment(1);
  d.TypeText(QString::fromUtf8("调试报告 <&>\ttab"));
  // Set after the text was typed, so the first paragraph must still report 17 as its sole size.
  d.TypingFont().size = 12;
  d.TypeParagraph();
  d.SetAlignment(0);
  ASSERT_TRUE(d.AddTable(2, 3));
  for (const char* t : {"1", "2", "3", "4", "5", "6"}) {
    d.TypeText(t);
    d.MoveRight();
  }
  // The loop ends on the last row's end mark; one more move right and one down leave the table
  // before the picture goes in.
  d.MoveRight();
  d.MoveDown();
  ASSERT_TRUE(d.InsertPicture(MakePicture("wide.bmp", 2000, 100, "BMP"), &error));
  d.TypeParagraph();
  // The failing insert must set the reason and add nothing; the block count read back below would
  // show a stray paragraph.
  EXPECT_FALSE(d.InsertPicture(dir_.filePath("missing.png"), &error));
  EXPECT_FALSE(error.isEmpty());

  const QString path = dir_.filePath("doc.docx");
  ASSERT_TRUE(d.Save(path, &error)) << error.toStdString();

  pugi::xml_document xml;
  ASSERT_TRUE(officetest::LoadPartXml(path, "word/document.xml", &xml));
  EXPECT_EQ(xml.select_nodes("//w:tbl").size(), 1u);
  EXPECT_EQ(xml.select_nodes("//w:tbl/w:tblGrid/w:gridCol").size(), 3u);
  EXPECT_EQ(xml.select_nodes("//w:tbl/w:tr").size(), 2u);
  EXPECT_EQ(xml.select_nodes("//w:sectPr/w:headerReference").size(), 1u);
  ASSERT_TRUE(officetest::LoadPartXml(path, "word/_rels/header1.xml.rels", &xml));
  EXPECT_TRUE(xml.select_node("//*[@Target='media/image1.png']"));

  const QJsonObject doc = officetest::ReadWithIndependentReader("read_docx.py", path, &error);
  ASSERT_FALSE(doc.isEmpty()) << error.toStdString();
  const QJsonArray body = doc["body"].toArray();
  // The text, the table, the picture's paragraph, and the empty paragraph typed after it.
  ASSERT_EQ(body.size(), 4);
  EXPECT_EQ(body[0].toObject()["text"].toString(), QString::fromUtf8("调试报告 <&>\ttab"));
  EXPECT_EQ(body[0].toObject()["align"].toString(), "center");
  EXPECT_EQ(body[0].toObject()["sizes"].toArray(), (QJsonArray{17.0}));
  EXPECT_EQ(body[1].toObject()["kind"].toString(), "table");
  EXPECT_EQ(body[1].toObject()["rows"].toArray(), (QJsonArray{QJsonArray{"1", "2", "3"}, QJsonArray{"4", "5", "6"}}));
  EXPECT_EQ(body[2].toObject()["pictures"].toInt(), 1);
  const QJsonArray header = doc["header"].toArray();
  ASSERT_EQ(header.size(), 1);
  // The trailing spaces must survive the trip through XML.
  EXPECT_EQ(header[0].toObject()["text"].toString(), "Header   ");
  EXPECT_EQ(header[0].toObject()["align"].toString(), "center");
  EXPECT_EQ(header[0].toObject()["pictures"].toInt(), 1);
  EXPECT_EQ(doc["footer"].toArray()[0].toObject()["text"].toString(), "Footer");
  // The wide picture is scaled down to the text width, keeping its shape.
  const QJsonArray pictures = doc["pictures"].toArray();
  ASSERT_EQ(pictures.size(), 1);
  EXPECT_EQ(pictures[0].toObject()["width"].toDouble(), DocxDocument::kTextWidthEmu);
  // The picture is 2000 by 100 pixels, a ratio of 20 to 1, so its height is a twentieth of the
  // text width.
  EXPECT_EQ(pictures[0].toObject()["height"].toDouble(), DocxDocument::kTextWidthEmu / 20);
}

// The folder does not exist, so Save must return false with a reason and leave no file behind.
TEST_F(DocxSaveTest, AFailedSaveWritesNothing) {
  DocxDocument d;
  d.TypeText("x");
  QString error;
  const QString path = dir_.filePath("no/such/folder/doc.docx");
  EXPECT_FALSE(d.Save(path, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(path));
}

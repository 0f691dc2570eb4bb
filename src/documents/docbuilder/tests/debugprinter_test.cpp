// The debugging report: slots printed in order into a .docx whose XML and
// whose reading by python-docx show the titles, headings, tables of n + 1
// rows, pictures, sizes, alignment, header with the logo and footer.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include "docbuilder/debugprinter.h"
#include "docbuilder/mswordprinter.h"
#include "office/docxdocument.h"
#include "officetestfiles.h"
#include "textbank/lanservices.h"

namespace {

// Checks the report builder by printing into a scratch folder and reading the written .docx back,
// both through an outside reader and straight from its XML. Code makes a signed 16-bit parameter
// for the table items; the fixture's helpers make pictures and read reports. The builder is one
// object shared by the whole process, and a successful print deletes it, so tests take it anew
// with GetInstance and the fixture prints away whatever is left after each one. The last test
// works on the automation class and the printer directly, without the builder.
CFunCode Code(const char* number, const char* name, unsigned raw, int decimals, int radix, const char* range) {
  CFunCode c;
  c.number = number;
  c.name = QString::fromUtf8(name);
  c.SetCurValue(raw);
  c.decimals = decimals;
  c.radixKind = radix;
  c.signedFlag = 1;
  c.width = 16;
  c.rangeText = range;
  return c;
}

class DebugPrinterTest : public ::testing::Test {
 protected:
  // Runs after each test of the fixture. If the test's own print succeeded, GetInstance gives an
  // empty builder here and an empty report is written; otherwise the items left behind are
  // printed. Either way the print deletes the builder, so no slots carry over to the next test.
  void TearDown() override {
    // A builder a test left behind is printed away into the scratch folder.
    CDebugPrinter* p = CDebugPrinter::GetInstance();
    p->SetDebugInfoPath(dir_.filePath("leftover.docx"));
    EXPECT_EQ(p->PrintAll(), 0);
    officetest::ExpectIndependentReadersOpenAll(dir_.path());  // every report the test wrote
  }
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  // Writes a one-colour PNG of the given size in pixels and returns its path, for items that load
  // pictures from disk.
  QString Picture(const char* name, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(40, 120, 200));
    const QString path = Path(name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
  }
  // An empty object stands for a failed read, in which case the reader's error text goes into the
  // test's message.
  static QJsonObject Read(const QString& path) {
    QString error;
    const QJsonObject doc = officetest::ReadWithIndependentReader("read_docx.py", path, &error);
    EXPECT_FALSE(doc.isEmpty()) << error.toStdString();
    return doc;
  }
  // Each test has a fixture of its own, so this folder is fresh every time and goes away after
  // TearDown has read the reports.
  QTemporaryDir dir_;
};

TEST_F(DebugPrinterTest, TheServoBenchReportPrintsItsSlotsInOrder) {
  CDebugPrinter* p = CDebugPrinter::GetInstance();
  // Placed out of order: the slot number alone decides.
  static_cast<CImageDebugInfo*>(p->AddImageInfo(40))
      ->setImage(TitalSecond, "Speed curve", Picture("curve.png", 320, 160));
  static_cast<CTable*>(p->AddTable(30))
      ->SetTable(
          TitalFirst, "Parameters",
          {Code("H02-00", "控制模式", 1, 0, 1, "0~6"), Code("H08-00", "速度环增益", 0xFFF6, 2, 1, "-100.00~100.00"),
           Code("H0B-03", "状态字", 0x1F, 0, 2, "0~FFFF")});
  COneCloumnTable* info = static_cast<COneCloumnTable*>(p->AddTable_OneColumn(20));
  info->setTital("Device");
  info->AddDeviceInfo("QS7_1");
  info->AddDeviceInfo("Version 1.0");
  static_cast<CSecondSubject*>(p->AddSecondSubject(12))->SetSecondSubject("Wiring", "Checked");
  static_cast<CFirstSubject*>(p->AddFirstSubject(10))->SetFirstSubject("Summary", "All axes run.");
  static_cast<CPageFooterInfo*>(p->AddPageFooter(2))->SetPageFooter("Page footer");
  static_cast<CPageHeaderInfo*>(p->AddPageHeader(1))->SetPageHeader("ServoBench");
  static_cast<CTital*>(p->AddWordTital(0))->SetTital(QString::fromUtf8("调试报告"));
  p->SetDebugInfoPath(Path("report.doc"));
  ASSERT_EQ(p->PrintAll(), 0);
  const QString path = Path("report.docx");  // the chosen .doc name, written as .docx
  ASSERT_TRUE(QFile::exists(path));
  EXPECT_FALSE(QFile::exists(Path("report.doc")));

  const QJsonObject doc = Read(path);
  const QJsonArray body = doc["body"].toArray();
  auto para = [&](int i) { return body[i].toObject(); };
  // Title, two paragraphs for each subject, the device caption and its table, the parameter
  // caption and its table, the picture's caption and the picture make 11 entries; the header and
  // footer are not part of the body.
  ASSERT_EQ(body.size(), 12);  // the items, and the empty paragraph the cursor ends in
  EXPECT_EQ(para(0)["text"].toString(), QString::fromUtf8("调试报告"));
  EXPECT_EQ(para(0)["align"].toString(), "center");
  EXPECT_EQ(para(0)["sizes"].toArray(), QJsonArray{17.0});
  EXPECT_EQ(para(1)["text"].toString(), "Summary");
  EXPECT_EQ(para(1)["sizes"].toArray(), QJsonArray{16.0});
  EXPECT_EQ(para(1)["align"].toString(), "left");
  EXPECT_EQ(para(2)["text"].toString(), "    All axes run.");
  EXPECT_EQ(para(2)["sizes"].toArray(), QJsonArray{14.0});
  EXPECT_EQ(para(3)["text"].toString(), "Wiring");
  EXPECT_EQ(para(3)["sizes"].toArray(), QJsonArray{15.0});
  EXPECT_EQ(para(4)["text"].toString(), "    Checked");
  EXPECT_EQ(para(5)["text"].toString(), "Device");
  EXPECT_EQ(para(6)["kind"].toString(), "table");
  // The one-column table holds just the added lines, one row for each, without a row of titles;
  // its caption is the paragraph before it.
  EXPECT_EQ(para(6)["rows"].toArray(), (QJsonArray{QJsonArray{"QS7_1"}, QJsonArray{"Version 1.0"}}));
  EXPECT_EQ(para(7)["text"].toString(), "Parameters");  // the paragraph below the table takes the next item
  EXPECT_EQ(para(7)["sizes"].toArray(), QJsonArray{16.0});
  ASSERT_EQ(para(8)["kind"].toString(), "table");
  const QJsonArray rows = para(8)["rows"].toArray();
  ASSERT_EQ(rows.size(), 4);  // titles + one row per code
  EXPECT_EQ(rows[0].toArray(), (QJsonArray{LanText(343), LanText(344), LanText(345), LanText(346)}));
  EXPECT_EQ(rows[1].toArray(), (QJsonArray{"H02-00", QString::fromUtf8("控制模式"), "1", "0~6"}));
  // The raw 0xFFF6 read as signed 16 bits is -10, and two decimals make it -0.10.
  EXPECT_EQ(rows[2].toArray(), (QJsonArray{"H08-00", QString::fromUtf8("速度环增益"), "-0.10", "-100.00~100.00"}));
  // With radix kind 2 the value 0x1F is shown in hexadecimal as 1F, not as 31.
  EXPECT_EQ(rows[3].toArray(), (QJsonArray{"H0B-03", QString::fromUtf8("状态字"), "1F", "0~FFFF"}));
  EXPECT_EQ(para(9)["text"].toString(), "Speed curve");
  EXPECT_EQ(para(9)["sizes"].toArray(), QJsonArray{15.0});
  EXPECT_EQ(para(10)["pictures"].toInt(), 1);
  const QJsonArray pictures = doc["pictures"].toArray();
  ASSERT_EQ(pictures.size(), 1);
  // The .docx format measures drawings in EMU, 914400 to the inch, so a pixel at 96 dpi is 9525
  // and 320 pixels are 3048000.
  EXPECT_EQ(pictures[0].toObject()["width"].toDouble(), 320 * 9525);
  EXPECT_EQ(pictures[0].toObject()["height"].toDouble(), 160 * 9525);

  const QJsonObject header = doc["header"].toArray()[0].toObject();
  EXPECT_EQ(header["text"].toString(), "ServoBench   ");
  EXPECT_EQ(header["align"].toString(), "center");
  EXPECT_EQ(header["pictures"].toInt(), 1);  // the logo
  EXPECT_EQ(doc["footer"].toArray()[0].toObject()["text"].toString(), "Page footer   ");

  // Our own look at the XML: table widths and borders, the logo's part.
  pugi::xml_document xml;
  ASSERT_TRUE(officetest::LoadPartXml(path, "word/document.xml", &xml));
  EXPECT_EQ(xml.select_nodes("//w:tbl[2]/w:tr").size(), 4u);
  EXPECT_EQ(xml.select_nodes("//w:tbl[2]/w:tblGrid/w:gridCol").size(), 4u);
  // One match for each of the two tables: the device list and the parameters.
  EXPECT_EQ(xml.select_nodes("//w:tbl/w:tblPr/w:tblBorders/w:insideV[@w:val='single']").size(), 2u);
  ASSERT_TRUE(officetest::LoadPartXml(path, "word/_rels/header1.xml.rels", &xml));
  EXPECT_TRUE(xml.select_node("//*[@Target='media/image1.gif']"));

  // The builder is gone: a fresh one has empty slots and no printer.
  CDebugPrinter* fresh = CDebugPrinter::GetInstance();
  // A builder without SetDebugInfoPath has no printer, so printing stops before anything is
  // opened.
  EXPECT_EQ(fresh->PrintAll(), -1);

  const QString out = officetest::TestOutputFolder() + "office-servobench.docx";
  // QFile::copy refuses to overwrite, so a copy from an earlier run has to go first.
  QFile::remove(out);
  EXPECT_TRUE(QFile::copy(path, out));
}

TEST_F(DebugPrinterTest, SlotsReplaceAndRefuse) {
  CDebugPrinter* p = CDebugPrinter::GetInstance();
  EXPECT_EQ(p->AddWordTital(-1), nullptr);
  EXPECT_EQ(p->AddWordTital(CDebugPrinter::kSlotCount), nullptr);
  // More than a hundred pictures: the extra ones are refused, none overflows.
  for (int i = 0; i < 150; ++i) {
    CDebugInfo* item = p->AddImageInfo(i);
    if (i < CDebugPrinter::kSlotCount) {
      ASSERT_NE(item, nullptr);
      static_cast<CImageDebugInfo*>(item)->setImagePath(Path("missing.png"));
    } else {
      EXPECT_EQ(item, nullptr);
    }
  }
  // This table is replaced by the title on the next line, so its caption and rows must not appear
  // in the report.
  static_cast<CTable*>(p->AddTable(5))->SetTable(TitalNone, "no caption", {});
  static_cast<CTital*>(p->AddWordTital(5))->SetTital("Title over the table");
  // Titles take over the remaining slots from the pictures placed in the loop above, which leaves
  // pictures in slots 0 to 2.
  for (int i = 6; i < CDebugPrinter::kSlotCount; ++i) p->AddWordTital(i)->setTital(QString("t%1").arg(i));
  static_cast<CTable*>(p->AddTable(4))->SetTable(TitalNone, "no caption", {});
  COneCloumnTable* empty = static_cast<COneCloumnTable*>(p->AddTable_OneColumn(3));
  empty->setTital("Empty");
  EXPECT_EQ(p->PrintAll(), -1);  // no path yet: nothing happens
  p->SetDebugInfoPath(Path("slots.docx"));
  ASSERT_EQ(p->PrintAll(), 0);
  const QJsonArray body = Read(Path("slots.docx"))["body"].toArray();
  // Slots 0..2: pictures that could not be read leave their paragraph marks.
  // Slot 3: "Empty" and no table. Slot 4: an empty table's title row only, no caption.
  // Slot 5: the title that replaced the table.
  QStringList texts;
  int tables = 0;
  for (const QJsonValue& b : body) {
    if (b.toObject()["kind"] == "table") {
      ++tables;
      EXPECT_EQ(b.toObject()["rows"].toArray().size(), 1);
      texts << "<table>";
    } else {
      texts << b.toObject()["text"].toString();
    }
  }
  EXPECT_EQ(tables, 1);
  EXPECT_EQ(texts.mid(0, 7), (QStringList{"", "", "", "Empty", "<table>", "Title over the table", "t6"}));
  EXPECT_FALSE(texts.contains("no caption"));
}

// The folder does not exist, so the save fails and the builder keeps its slots. The document of
// the failed try is closed, and the second SetDebugInfoPath brings a new printer, so the same
// items print again from the start.
TEST_F(DebugPrinterTest, AFailedSaveKeepsTheBuilderForAnotherTry) {
  CDebugPrinter* p = CDebugPrinter::GetInstance();
  static_cast<CTital*>(p->AddWordTital(0))->SetTital("Kept");
  p->SetDebugInfoPath(Path("no/such/folder/report.docx"));
  EXPECT_EQ(p->PrintAll(), -1);
  EXPECT_EQ(CDebugPrinter::GetInstance(), p);
  p->SetDebugInfoPath(Path("second.docx"));
  ASSERT_EQ(p->PrintAll(), 0);
  EXPECT_EQ(Read(Path("second.docx"))["body"].toArray()[0].toObject()["text"].toString(), "Kept");
}

// A failed save is used to get a builder that has been through a print and still holds its items;
// a successful one would have deleted it.
TEST_F(DebugPrinterTest, ClearedItemsDoNotPrintIntoTheNextReport) {
  CDebugPrinter* p = CDebugPrinter::GetInstance();
  static_cast<CTital*>(p->AddWordTital(0))->SetTital("Old");
  p->AddImageInfo(99);
  p->SetDebugInfoPath(Path("no/such/folder/report.docx"));
  ASSERT_EQ(p->PrintAll(), -1);
  ASSERT_NE(p->ItemAt(99), nullptr);
  p->ClearItems();
  // The range runs one past each end, so the bounds check of ItemAt is tried along with the
  // cleared slots.
  for (int slot = -1; slot <= CDebugPrinter::kSlotCount; ++slot) EXPECT_EQ(p->ItemAt(slot), nullptr) << slot;
  static_cast<CTital*>(p->AddWordTital(1))->SetTital("New");
  p->SetDebugInfoPath(Path("cleared.docx"));
  ASSERT_EQ(p->PrintAll(), 0);
  QStringList texts;
  for (const QJsonValue& b : Read(Path("cleared.docx"))["body"].toArray()) texts << b.toObject()["text"].toString();
  EXPECT_TRUE(texts.contains("New"));
  EXPECT_FALSE(texts.contains("Old"));
}

TEST(WordAutomationTest, StepsOnTheDocument) {
  CWordAutomation w;
  EXPECT_EQ(w.TypeText("x"), E_FAIL);  // no document
  EXPECT_EQ(w.LastResult(), E_FAIL);
  ASSERT_EQ(w.NewDocument(), S_OK);
  w.WriteParagraph("Body", 14, 1);
  const office::DocxDocument* d = w.Document();
  // The typed paragraph and the empty one that its mark opened.
  ASSERT_EQ(d->Body().size(), 2u);
  EXPECT_EQ(d->Body()[0].paragraph.alignment, 1);
  EXPECT_EQ(d->Body()[0].paragraph.runs[0].font.size, 14);
  EXPECT_EQ(d->Body()[1].paragraph.alignment, 0);  // left again after the mark
  w.WritePageHeader("T");
  EXPECT_EQ(d->CurrentStory(), office::DocxDocument::Story::Body);
  EXPECT_EQ(d->Header()[0].Text(), "T   ");
  EXPECT_EQ(d->Header()[0].runs[0].picture, 0);  // the logo first
  EXPECT_EQ(w.MoveCursor(5), S_OK);              // an unknown move does nothing
  w.TypeText("after");
  EXPECT_EQ(d->Body()[1].paragraph.Text(), "after");
  EXPECT_EQ(w.AddTable(0, 1), E_INVALIDARG);
  EXPECT_EQ(d->TypingFont().size, 12);
  QTemporaryDir dir;
  EXPECT_EQ(w.Close(), S_OK);  // closed without save: no file
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  EXPECT_EQ(w.TypeText("x"), E_FAIL);

  CMSWordPrinter printer;
  EXPECT_EQ(printer.OpenDocument(), 0);
  const office::DocxDocument* first = printer.Automation().Document();
  EXPECT_EQ(printer.OpenDocument(), 0);  // one document
  EXPECT_EQ(printer.Automation().Document(), first);
  // Setting the report font in OpenDocument adds no run by itself.
  EXPECT_EQ(printer.Automation().Document()->Body()[0].paragraph.runs.size(), 0u);
  printer.SetDocumentPath(dir.filePath("closed.docx"));
  // Closing without saving counts as success, since there is no save that could fail.
  EXPECT_EQ(printer.CloseDocument(false), 0);
  EXPECT_FALSE(QFile::exists(dir.filePath("closed.docx")));
}

}  // namespace

// The report printer's automation record over the .docx document model.
#include "docbuilder/mswordprinter.h"

#include <QDir>
#include <algorithm>

#include "office/docxdocument.h"
#include "office/officefiles.h"
#include "win/paths.h"

namespace {

// Types a report into an in-memory .docx document, one step at a time, and saves it at the end.
// CMSWordPrinter opens the document, sets the starting font and splits the path for saving;
// CWordAutomation carries out the steps on the document it owns. Writing steps need an open
// document and give E_FAIL without one, and results pass through Keep, so the last one can be
// asked for later. Paragraph and picture steps put size and alignment back, so one item's look
// does not carry into the next.
constexpr int kBodySize = 12;  // points: the size text returns to after every step
constexpr int kLeft = 0;
constexpr int kCentred = 1;
const QString kIndent = QStringLiteral("    ");
const QString kHeaderGap = QStringLiteral("   ");  // after the header's and footer's text
const QString kLogo = QStringLiteral("skin/logo.gif");
const QString kReportFont = QString::fromUtf8("宋体");

}  // namespace

CWordAutomation::CWordAutomation() = default;

CWordAutomation::~CWordAutomation() { QuitApplication(); }

HRESULT CWordAutomation::CreateApplication() {
  application_ = true;
  return Keep(S_OK);
}

HRESULT CWordAutomation::NewDocument() {
  if (!application_) {
    const HRESULT started = CreateApplication();
    if (started != S_OK) return started;
  }
  // A document already open is replaced here and its unsaved text is lost.
  document_ = std::make_unique<office::DocxDocument>();
  return Keep(S_OK);
}

HRESULT CWordAutomation::SetFont(const QString& name, int size, bool bold, bool italic, int colour) {
  if (!document_) return Keep(E_FAIL);
  office::DocxFont& f = document_->TypingFont();
  f.name = name;
  f.size = size;
  f.bold = bold;
  f.italic = italic;
  f.colour = static_cast<unsigned>(colour);
  return Keep(S_OK);
}

// Alignment belongs to the paragraph the cursor is in, so it is set before the text and put back
// to left after the mark, when the cursor stands in the new paragraph. Resetting it before the
// mark would undo the centring of the text just typed.
HRESULT CWordAutomation::WriteParagraph(const QString& text, int size, int alignment) {
  if (!document_) return Keep(E_FAIL);
  document_->TypingFont().size = size;
  document_->SetAlignment(alignment);
  document_->TypeText(text);
  document_->TypingFont().size = kBodySize;
  document_->TypeParagraph();
  document_->SetAlignment(kLeft);
  return Keep(S_OK);
}

HRESULT CWordAutomation::WriteIndentedParagraph(const QString& text, int size, int alignment) {
  return WriteParagraph(kIndent + text, size, alignment);
}

HRESULT CWordAutomation::WritePageHeader(const QString& text) {
  if (!document_) return Keep(E_FAIL);
  document_->SeekView(office::DocxDocument::Story::Header);
  programFolder_ = win::ProgramFolder();
  // A missing logo is no reason to leave out the header's text.
  const bool logo = document_->InsertPicture(programFolder_ + kLogo, nullptr);
  document_->TypeText(text + kHeaderGap);
  document_->SetAlignment(kCentred);
  // Later steps type wherever the cursor is, so it must go back to the body or the report's text
  // would land in the header.
  document_->SeekView(office::DocxDocument::Story::Body);
  return Keep(logo ? S_OK : E_FAIL);
}

HRESULT CWordAutomation::WritePageFooter(const QString& text) {
  if (!document_) return Keep(E_FAIL);
  document_->SeekView(office::DocxDocument::Story::Footer);
  document_->TypeText(text + kHeaderGap);
  document_->SetAlignment(kCentred);
  document_->SeekView(office::DocxDocument::Story::Body);
  return Keep(S_OK);
}

HRESULT CWordAutomation::AddTable(int rows, int columns) {
  if (!document_) return Keep(E_FAIL);
  document_->TypingFont().size = kBodySize;
  return Keep(document_->AddTable(rows, columns) ? S_OK : E_INVALIDARG);
}

HRESULT CWordAutomation::TypeText(const QString& text) {
  if (!document_) return Keep(E_FAIL);
  document_->TypeText(text);
  return Keep(S_OK);
}

HRESULT CWordAutomation::MoveCursor(int kind) {
  if (!document_) return Keep(E_FAIL);
  switch (kind) {
    case MoveLeft: document_->MoveLeft(); break;
    case MoveRight: document_->MoveRight(); break;
    case MoveUp: document_->MoveUp(); break;
    case MoveDown: document_->MoveDown(); break;
    default: break;  // other kinds do nothing
  }
  return Keep(S_OK);
}

// The paragraph mark is typed even when the picture cannot be read, so a failed picture leaves an
// empty paragraph and the next item still starts on its own line.
HRESULT CWordAutomation::InsertPicture(const QString& picturePath) {
  if (!document_) return Keep(E_FAIL);
  const bool inserted = document_->InsertPicture(picturePath, nullptr);
  document_->TypingFont().size = kBodySize;
  document_->TypeParagraph();
  document_->SetAlignment(kLeft);
  return Keep(inserted ? S_OK : E_FAIL);
}

HRESULT CWordAutomation::SaveDocumentAs(const QString& folder, const QString& fileName) {
  if (!document_) return Keep(E_FAIL);
  const QString path = office::DocumentPathFor(folder.isEmpty() ? fileName : QDir(folder).filePath(fileName));
  return Keep(document_->Save(path, nullptr) ? S_OK : E_FAIL);
}

HRESULT CWordAutomation::Close() {
  if (!document_) return Keep(E_FAIL);
  document_.reset();
  return Keep(S_OK);
}

HRESULT CWordAutomation::QuitApplication() {
  document_.reset();
  application_ = false;
  return Keep(S_OK);
}

CMSWordPrinter::CMSWordPrinter() = default;
CMSWordPrinter::~CMSWordPrinter() = default;

int CMSWordPrinter::OpenDocument() {
  if (word_.HasDocument()) return 0;
  if (word_.NewDocument() == E_FAIL) return -1;
  word_.SetFont(kReportFont, kBodySize, false, false, 0);
  return 0;
}

int CMSWordPrinter::CloseDocument(bool save) {
  HRESULT saved = S_OK;
  if (save) {
    // The folder is everything before the last separator; without one, the
    // bare file name is used.
    const qsizetype cut = std::max(documentPath_.lastIndexOf(u'\\'), documentPath_.lastIndexOf(u'/'));
    // For C:\out\report.doc the cut is 6, which gives the folder C:\out and the name report.doc;
    // without a separator it is -1 and mid(0) takes the whole path.
    const QString folder = cut >= 0 ? win::ResolvePath(documentPath_.left(cut)) : QString();
    saved = word_.SaveDocumentAs(folder, documentPath_.mid(cut + 1));
  }
  // The document is closed even when saving failed, so the next OpenDocument starts an empty one
  // rather than adding to the old text.
  word_.Close();
  return saved == S_OK ? 0 : -1;
}

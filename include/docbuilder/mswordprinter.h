// CMSWordPrinter: writes the debugging report into a word-processing
// document. The steps of its automation record CWordAutomation (paragraphs,
// page header with the logo, footer, tables, the cursor's moves, pictures)
// act on a .docx document held in memory; closing with save writes it. A
// path chosen with ".doc" is saved as ".docx" (same base name).
//
// Every step answers an HRESULT: S_OK, or E_FAIL when there is no document
// (or the step failed), which is also kept as the last result.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace office {
class DocxDocument;
}

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);

class CWordAutomation {
 public:
  // Cursor moves of MoveCursor.
  enum MoveKind { MoveLeft = 1, MoveRight = 2, MoveUp = 3, MoveDown = 4 };

  CWordAutomation();
  ~CWordAutomation();  // ends the application
  CWordAutomation(const CWordAutomation&) = delete;
  CWordAutomation& operator=(const CWordAutomation&) = delete;

  HRESULT CreateApplication();
  HRESULT NewDocument();
  HRESULT SetFont(const QString& name, int size, bool bold, bool italic, int colour);
  HRESULT WriteParagraph(const QString& text, int size, int alignment);
  HRESULT WriteIndentedParagraph(const QString& text, int size, int alignment);
  HRESULT WritePageHeader(const QString& text);
  HRESULT WritePageFooter(const QString& text);
  HRESULT AddTable(int rows, int columns);
  HRESULT TypeText(const QString& text);
  HRESULT MoveCursor(int kind);
  HRESULT InsertPicture(const QString& picturePath);
  HRESULT SaveDocumentAs(const QString& folder, const QString& fileName);
  HRESULT Close();
  HRESULT QuitApplication();

  bool HasDocument() const { return document_ != nullptr; }
  HRESULT LastResult() const { return lastResult_; }
  // The open document (null when none), for callers that check the steps.
  const office::DocxDocument* Document() const { return document_.get(); }

 private:
  HRESULT Keep(HRESULT result) { return lastResult_ = result; }

  bool application_ = false;
  std::unique_ptr<office::DocxDocument> document_;
  HRESULT lastResult_ = S_OK;
  QString programFolder_;
};

class CMSWordPrinter {
 public:
  CMSWordPrinter();
  virtual ~CMSWordPrinter();
  CMSWordPrinter(const CMSWordPrinter&) = delete;
  CMSWordPrinter& operator=(const CMSWordPrinter&) = delete;

  // 0 when a document is open (already, or made now); -1 when it cannot be made.
  virtual int OpenDocument();
  // With save the document is saved under the document path, then closed.
  // 0 done; -1 the save failed (the document is closed all the same).
  virtual int CloseDocument(bool save);

  void SetDocumentPath(const QString& path) { documentPath_ = path; }
  const QString& DocumentPath() const { return documentPath_; }
  CWordAutomation& Automation() { return word_; }

 private:
  CWordAutomation word_;
  QString documentPath_;
};

// The debugging report: typed items (title, page header and footer, headings
// with text, parameter tables, one-column tables, pictures) placed in the
// numbered slots 0 to 99 of the process-wide builder CDebugPrinter, and
// printed in slot order into a document by CDebugPrinter::PrintAll.
//
//   CDebugPrinter* p = CDebugPrinter::GetInstance();
//   static_cast<CTital*>(p->AddWordTital(0))->SetTital("Report");
//   p->SetDebugInfoPath("/home/me/report.doc");   // saved as report.docx
//   p->PrintAll();   // 0: printed, and the builder is gone
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "paramcatalog/funcode.h"

class CMSWordPrinter;

// The caption of a table or picture: 1 size 16, 2 size 15, other values none.
enum enTitalType { TitalNone = 0, TitalFirst = 1, TitalSecond = 2 };

class CDebugInfo {
 public:
  CDebugInfo() = default;
  CDebugInfo(const CDebugInfo&) = default;
  CDebugInfo& operator=(const CDebugInfo&) = default;
  virtual ~CDebugInfo() = default;

  virtual void Print(CMSWordPrinter* printer);

  void setTital(const QString& title) { m_strTital = title; }
  QString getTitle() const { return m_strTital; }

 protected:
  QString m_strTital;
  QString m_strPageHeader;
  QString m_strPageFooter;
};

class CTital : public CDebugInfo {
 public:
  void SetTital(const QString& title) { m_strTital = title; }
  void Print(CMSWordPrinter* printer) override;
};

class CPageHeaderInfo : public CDebugInfo {
 public:
  void SetPageHeader(const QString& text) { m_strPageHeader = text; }
  void Print(CMSWordPrinter* printer) override;
};

class CPageFooterInfo : public CDebugInfo {
 public:
  void SetPageFooter(const QString& text) { m_strPageFooter = text; }
  void Print(CMSWordPrinter* printer) override;
};

// A heading with its text (the two heading levels below).
class CSubjectInfo : public CDebugInfo {
 protected:
  void SetSubject(const QString& caption, const QString& text) {
    m_strCaption = caption;
    m_strText = text;
  }
  // The caption as a paragraph of that size, then the text indented.
  void PrintSubject(CMSWordPrinter* printer, int captionSize);

  QString m_strCaption;
  QString m_strText;
};

class CFirstSubject : public CSubjectInfo {
 public:
  void SetFirstSubject(const QString& caption, const QString& text) { SetSubject(caption, text); }
  void Print(CMSWordPrinter* printer) override;
};

class CSecondSubject : public CSubjectInfo {
 public:
  void SetSecondSubject(const QString& caption, const QString& text) { SetSubject(caption, text); }
  void Print(CMSWordPrinter* printer) override;
};

class CTable : public CDebugInfo {
 public:
  void SetTable(enTitalType level, const QString& caption, const std::vector<CFunCode>& codes) {
    m_level = level;
    m_strCaption = caption;
    m_codes = codes;
  }
  void Print(CMSWordPrinter* printer) override;

 private:
  enTitalType m_level = TitalNone;
  QString m_strCaption;
  std::vector<CFunCode> m_codes;
};

class COneCloumnTable : public CDebugInfo {
 public:
  int AddDeviceInfo(const QString& line) {
    m_lines.append(line);
    return 0;
  }
  void Print(CMSWordPrinter* printer) override;

 private:
  QStringList m_lines;
};

class CImageDebugInfo : public CDebugInfo {
 public:
  void setImage(enTitalType level, const QString& caption, const QString& path) {
    m_level = level;
    m_strCaption = caption;
    m_strImagePath = path;
  }
  void setImagePath(const QString& path) { m_strImagePath = path; }
  QString getImagePath() const { return m_strImagePath; }
  void Print(CMSWordPrinter* printer) override;

 private:
  enTitalType m_level = TitalNone;
  QString m_strCaption;
  QString m_strImagePath;
};

class CDebugPrinter {
 public:
  static constexpr int kSlotCount = 100;

  static CDebugPrinter* GetInstance();

  // A new empty item of the kind in the slot (an item already there is
  // deleted first); the builder keeps it. Null for a slot outside 0..99.
  CDebugInfo* AddWordTital(int slot);
  CDebugInfo* AddPageHeader(int slot);
  CDebugInfo* AddPageFooter(int slot);
  CDebugInfo* AddFirstSubject(int slot);
  CDebugInfo* AddSecondSubject(int slot);
  CDebugInfo* AddTable(int slot);
  CDebugInfo* AddTable_OneColumn(int slot);
  CDebugInfo* AddImageInfo(int slot);
  // Appends a borrowed item to the ordered list (PrintAllDebugInfo).
  void AddDebugInfo(CDebugInfo* item);

  void SetDebugInfoPath(const QString& path);
  // Empties every slot and the ordered list, so that the next report starts
  // from nothing (a failed PrintAll keeps its items).
  void ClearItems();
  // The item in the slot (null when empty or outside 0..99).
  CDebugInfo* ItemAt(int slot) const;
  // 0 printed and saved: the process-wide builder is deleted (the caller's
  // pointer is invalid from here). -1 not printed (no path, no document, or
  // the save failed): the builder and its items stay for another try.
  int PrintAll();
  int PrintAllDebugInfo();

  CDebugPrinter(const CDebugPrinter&) = delete;
  CDebugPrinter& operator=(const CDebugPrinter&) = delete;

 private:
  CDebugPrinter();
  ~CDebugPrinter();
  int InitWord();
  static int End();
  static bool FileExist(const QString& path);
  static int CreatFile(const QString& path);
  template <class Item>
  CDebugInfo* Place(int slot);
  int Print(const std::vector<CDebugInfo*>& items);

  static CDebugPrinter* s_debugPrinter;
  std::unique_ptr<CMSWordPrinter> m_printer;
  std::vector<CDebugInfo*> m_items;
  std::array<std::unique_ptr<CDebugInfo>, kSlotCount> m_slots;
  QString m_path;
};

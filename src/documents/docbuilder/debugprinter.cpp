// The report builder: numbered slots of items, printed in slot order.
#include "docbuilder/debugprinter.h"

#include <QFile>
#include <QFileInfo>

#include "docbuilder/mswordprinter.h"

// Builds a report from items placed in numbered slots and prints them into a document. The caller
// gets the one shared builder, places and fills items, sets the path and then prints; the path
// comes before printing because setting it also creates the printer. A successful print deletes
// the builder, so the next GetInstance starts with empty slots, while a failed one keeps the items
// for another try.
CDebugPrinter* CDebugPrinter::s_debugPrinter = nullptr;

CDebugPrinter::CDebugPrinter() = default;
CDebugPrinter::~CDebugPrinter() = default;

CDebugPrinter* CDebugPrinter::GetInstance() {
  if (!s_debugPrinter) s_debugPrinter = new CDebugPrinter();
  return s_debugPrinter;
}

template <class Item>
CDebugInfo* CDebugPrinter::Place(int slot) {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  // Placing into a taken slot destroys the item that was there, so a pointer returned earlier for
  // that slot must not be used again.
  m_slots[static_cast<size_t>(slot)] = std::make_unique<Item>();
  return m_slots[static_cast<size_t>(slot)].get();
}

CDebugInfo* CDebugPrinter::AddWordTital(int slot) { return Place<CTital>(slot); }
CDebugInfo* CDebugPrinter::AddPageHeader(int slot) { return Place<CPageHeaderInfo>(slot); }
CDebugInfo* CDebugPrinter::AddPageFooter(int slot) { return Place<CPageFooterInfo>(slot); }
CDebugInfo* CDebugPrinter::AddFirstSubject(int slot) { return Place<CFirstSubject>(slot); }
CDebugInfo* CDebugPrinter::AddSecondSubject(int slot) { return Place<CSecondSubject>(slot); }
CDebugInfo* CDebugPrinter::AddTable(int slot) { return Place<CTable>(slot); }
CDebugInfo* CDebugPrinter::AddTable_OneColumn(int slot) { return Place<COneCloumnTable>(slot); }
CDebugInfo* CDebugPrinter::AddImageInfo(int slot) { return Place<CImageDebugInfo>(slot); }

void CDebugPrinter::ClearItems() {
  for (auto& slot : m_slots) slot.reset();
  m_items.clear();
}

CDebugInfo* CDebugPrinter::ItemAt(int slot) const {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  return m_slots[static_cast<size_t>(slot)].get();
}

// The list holds plain pointers without owning them: the caller keeps each item alive until
// printing is done.
void CDebugPrinter::AddDebugInfo(CDebugInfo* item) { m_items.push_back(item); }

int CDebugPrinter::InitWord() {
  m_printer = std::make_unique<CMSWordPrinter>();
  return 0;
}

void CDebugPrinter::SetDebugInfoPath(const QString& path) {
  InitWord();
  m_path = path;
  m_printer->SetDocumentPath(path);
}

int CDebugPrinter::Print(const std::vector<CDebugInfo*>& items) {
  if (!m_printer || m_printer->DocumentPath().isEmpty()) return -1;
  if (m_printer->OpenDocument() != 0) return -1;
  for (CDebugInfo* item : items) {
    if (item) item->Print(m_printer.get());
  }
  // A report that could not be saved is not printed: the builder stays.
  if (m_printer->CloseDocument(true) != 0) return -1;
  // End deletes the shared builder, which is this object, so no member may be touched after this
  // call.
  return End();
}

int CDebugPrinter::PrintAll() {
  std::vector<CDebugInfo*> items;
  // Empty slots go in as null and are skipped by Print.
  for (const auto& slot : m_slots) items.push_back(slot.get());
  return Print(items);
}

int CDebugPrinter::PrintAllDebugInfo() { return Print(m_items); }

int CDebugPrinter::End() {
  delete s_debugPrinter;
  s_debugPrinter = nullptr;
  return 0;
}

bool CDebugPrinter::FileExist(const QString& path) { return QFileInfo::exists(path); }

int CDebugPrinter::CreatFile(const QString& path) {
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  return 0;
}

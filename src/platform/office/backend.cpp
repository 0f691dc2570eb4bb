// Whether the workbook back-end works in this process.
#include <QTemporaryDir>
#include <atomic>

#include "office/officefiles.h"

namespace office {

namespace {

// 0 not yet asked, 1 works, 2 does not.
std::atomic<int> g_backendState{0};

bool Probe() {
  QTemporaryDir dir;
  if (!dir.isValid()) return false;
  Workbook book;
  book.sheets.emplace_back(QStringLiteral("Probe"));
  book.sheets.back().SetText(1, 1, QStringLiteral("0.10"));
  const QString path = dir.filePath(QStringLiteral("probe.xlsx"));
  Workbook back;
  return WriteXlsxFile(path, book, nullptr) && ReadXlsxFile(path, &back, nullptr) && back.sheets.size() == 1 &&
         back.sheets[0].Text(1, 1) == QLatin1String("0.1");
}

}  // namespace

bool WorkbookBackendAvailable() {
  int state = g_backendState.load();
  if (state == 0) {
    state = Probe() ? 1 : 2;
    g_backendState.store(state);
  }
  return state == 1;
}

}  // namespace office

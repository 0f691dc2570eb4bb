/*
 * Asks for files to open or save, either through Qt's dialogs or from a queue of prepared answers.
 * Each request first runs the hook, then looks for a prepared answer, and shows a real dialog only
 * when there is none. Whatever the source, the request and its final answer are recorded. The
 * mutex guards the queue, the record, the hook and the scripted flag, and is not held while a hook
 * or dialog runs.
 */
#include "winui/filedlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

// These two Qt platforms show no windows, so a real dialog would wait forever.
bool NobodyCanChoose() {
  return QGuiApplication::platformName() == QLatin1String("offscreen") ||
         QGuiApplication::platformName() == QLatin1String("minimal");
}

}  // namespace

QString CFileDialogService::QtFilter(const QString& mfcFilter) {
  const QStringList parts = mfcFilter.split(u'|');
  QStringList filters;
  // Entries come in pairs of name and pattern, and an empty pair ends the list:
  // "Text|*.txt;*.log||" becomes "Text (*.txt *.log)". A last part without a partner is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString name = parts[i].trimmed();
    const QString pattern = parts[i + 1].trimmed();
    if (name.isEmpty() && pattern.isEmpty()) break;
    // Qt reads the patterns from the last parentheses of the name.
    const QString patterns = QString(pattern).replace(u';', u' ');
    // A name that already ends in a parenthesis is taken whole, and its separate pattern is not
    // used.
    filters << (name.endsWith(u')') ? name : QStringLiteral("%1 (%2)").arg(name, patterns));
  }
  return filters.join(QStringLiteral(";;"));
}

void CFileDialogService::RunWhileOpen() {
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The hook is copied and run after the lock is released, since it may call back into this
    // service, and the mutex cannot be taken twice by one thread.
    hook = whileOpen_;
  }
  if (hook) hook();
}

void CFileDialogService::SetWhileOpen(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  whileOpen_ = std::move(hook);
}

// Returns false only when a real dialog must be shown. Queued answers go first, in the order
// pushed; with the queue empty, scripted mode or a platform without windows answers with an empty
// list, which means cancelled.
bool CFileDialogService::TakeScriptedAnswer(QStringList* answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!answers_.empty()) {
    *answer = answers_.front();
    answers_.pop_front();
    return true;
  }
  if (scripted_ || NobodyCanChoose()) {
    answer->clear();
    return true;
  }
  return false;
}

void CFileDialogService::Record(tagShownFileDialog shown) {
  std::lock_guard<std::mutex> lock(mutex_);
  shown_.push_back(std::move(shown));
}

QStringList CFileDialogService::AskOpenFiles(QWidget* owner, const QString& title, const QString& folder,
                                             const QString& filter, bool multiSelect) {
  RunWhileOpen();
  QStringList answer;
  if (!TakeScriptedAnswer(&answer)) {
    if (multiSelect) {
      answer = QFileDialog::getOpenFileNames(owner, title, folder, QtFilter(filter));
    } else {
      const QString one = QFileDialog::getOpenFileName(owner, title, folder, QtFilter(filter));
      if (!one.isEmpty()) answer << one;
    }
  }
  // A prepared answer may hold several files even for a single choice; just the first counts.
  if (!multiSelect && answer.size() > 1) answer = answer.mid(0, 1);
  tagShownFileDialog shown;
  shown.title = title;
  shown.folder = folder;
  shown.filter = filter;
  shown.multiSelect = multiSelect;
  shown.answer = answer;
  Record(shown);
  return answer;
}

QString CFileDialogService::AskSaveFile(QWidget* owner, const QString& title, const QString& folder,
                                        const QString& fileName, const QString& filter,
                                        const QString& defaultExtension) {
  RunWhileOpen();
  QStringList answer;
  if (!TakeScriptedAnswer(&answer)) {
    const QString start = folder.isEmpty() ? fileName : QDir(folder).filePath(fileName);
    const QString path =
        QFileDialog::getSaveFileName(owner, title, start, QtFilter(filter), nullptr, QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty()) answer << path;
  }
  QString path = answer.value(0);
  // "report" with the default "txt" becomes "report.txt", while "report.md" stays. A cancelled
  // dialog stays empty.
  if (!path.isEmpty() && !defaultExtension.isEmpty() && QFileInfo(path).suffix().isEmpty())
    path += u'.' + defaultExtension;
  tagShownFileDialog shown;
  shown.save = true;
  shown.title = title;
  shown.folder = folder;
  shown.fileName = fileName;
  shown.filter = filter;
  shown.defaultExtension = defaultExtension;
  shown.answer = path.isEmpty() ? QStringList() : QStringList{path};
  Record(shown);
  return path;
}

void CFileDialogService::PushAnswer(const QStringList& files) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(files);
}

void CFileDialogService::SetScripted(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripted_ = on;
}

std::vector<tagShownFileDialog> CFileDialogService::Shown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_;
}

void CFileDialogService::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.clear();
  shown_.clear();
  scripted_ = false;
  whileOpen_ = nullptr;
}

// File dialogs: stands in for CFileDialog (open one or several files, save
// one). Every file dialog of the workbench goes through the one
// CFileDialogService, beside the message boxes (msgbox.h), so that tests can
// script the choices and see which dialogs were asked for.
//
//   QStringList files = CFileDialogService::Instance()->AskOpenFiles(
//       owner, title, folder, "Pictures(*.png)|*.png|All Files(*.*)|*.*||", true);
//   QString path = CFileDialogService::Instance()->AskSaveFile(
//       owner, title, folder, "report.docx", "Reports(*.docx)|*.docx||", "docx");
//
// Filters are given in the MFC form ("name|pattern|name|pattern||"). An empty
// answer means the dialog was cancelled.
//
// Scripting: while answers are queued (PushAnswer), each dialog takes the
// next one instead of being shown. With SetScripted(true), or on the
// offscreen platform where nobody could choose, a dialog with no queued answer
// is cancelled. Every dialog is recorded (Shown()).
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "win/singleton.h"

class QWidget;

struct tagShownFileDialog {
  bool save = false;
  QString title;
  QString folder;    // the start folder (empty: the dialog's own choice)
  QString fileName;  // the proposed name of a save dialog
  QString filter;    // as given (MFC form)
  QString defaultExtension;
  bool multiSelect = false;
  QStringList answer;  // the chosen files; empty when cancelled
};

class CFileDialogService : public CSingleton<CFileDialogService> {
 public:
  // The chosen existing files in the dialog's order; empty when cancelled.
  // With multiSelect false at most one file is answered.
  QStringList AskOpenFiles(QWidget* owner, const QString& title, const QString& folder, const QString& filter,
                           bool multiSelect);
  // The chosen path (with the default extension added when the name has
  // none); empty when cancelled. The dialog does not ask about overwriting:
  // the caller does.
  QString AskSaveFile(QWidget* owner, const QString& title, const QString& folder, const QString& fileName,
                      const QString& filter, const QString& defaultExtension);

  // Queues the answer of the next dialog (an empty list cancels it).
  void PushAnswer(const QStringList& files);
  void SetScripted(bool on);
  // Runs each time a dialog is asked for, before it is answered (tests: what
  // the program does while a dialog is open).
  void SetWhileOpen(std::function<void()> hook);
  std::vector<tagShownFileDialog> Shown() const;
  // Forgets queued answers and shown dialogs, and ends scripting.
  void Reset();

  // "name|pattern|name|pattern||" as a Qt name filter ("name (pattern);;...").
  static QString QtFilter(const QString& mfcFilter);

 private:
  bool TakeScriptedAnswer(QStringList* answer);
  void RunWhileOpen();
  void Record(tagShownFileDialog shown);

  mutable std::mutex mutex_;
  std::deque<QStringList> answers_;
  bool scripted_ = false;
  std::function<void()> whileOpen_;
  std::vector<tagShownFileDialog> shown_;
};

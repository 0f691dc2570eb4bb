// CSaveFileNameDlg: the name of a wave file to save, typed without its
// folder: a name with a path separator or ".." is refused, as an empty one
// and one whose file exists (nwave.h, MakeWaveFilePath); ".csv" is added
// unless the name ends with it in any case.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;

class CSaveFileNameDlg : public QDialog {
 public:
  static constexpr int kTextCaption = 253;
  CSaveFileNameDlg(const QString& folder, QWidget* parent);
  QLineEdit* NameEdit() const { return edit_; }
  QString GetFileName() const { return path_; }
  void accept() override;
  // Replaces the modal run (tests): returns the typed name, a null text to cancel.
  using Typer = std::function<QString()>;
  static void SetTyper(Typer typer);
  // Runs the dialog (or the typer); the chosen path, empty when cancelled.
  static QString Ask(const QString& folder, QWidget* parent);

 private:
  QString folder_;
  QLineEdit* edit_ = nullptr;
  QString path_;
};

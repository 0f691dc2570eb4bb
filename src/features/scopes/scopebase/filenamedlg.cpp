/*
 * Asks for the name of a new wave file and returns its full path, or a null string when cancelled.
 * The accept override passes the typed name to MakeWaveFilePath and closes the dialog only if that
 * yields a path. A typer set with SetTyper supplies the names in place of the user, through the
 * same check.
 */
#include "scopebase/filenamedlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "scopebase/nwave.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {
CSaveFileNameDlg::Typer& TyperHook() {
  static CSaveFileNameDlg::Typer typer;
  return typer;
}
}  // namespace

CSaveFileNameDlg::CSaveFileNameDlg(const QString& folder, QWidget* parent) : QDialog(parent), folder_(folder) {
  setWindowTitle(LanText(kTextCaption));
  auto* col = new QVBoxLayout(this);
  col->addWidget(new QLabel(LanText(55128), this));
  auto* row = new QHBoxLayout();
  edit_ = new QLineEdit(this);
  SetDlgCtrlID(edit_, 17055);
  row->addWidget(edit_, 1);
  row->addWidget(new QLabel(QStringLiteral(".csv"), this));
  col->addLayout(row);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // accept is virtual, so this connection reaches the override with its name check.
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  col->addWidget(box);
}

void CSaveFileNameDlg::accept() {
  int error = 0;
  QString path;
  if (!MakeWaveFilePath(folder_, edit_->text(), path, error)) {
    MessageBoxLan(this, error, MB_OK);
    return;
  }
  path_ = path;
  QDialog::accept();
}

void CSaveFileNameDlg::SetTyper(Typer typer) { TyperHook() = std::move(typer); }

QString CSaveFileNameDlg::Ask(const QString& folder, QWidget* parent) {
  CSaveFileNameDlg dlg(folder, parent);
  if (TyperHook()) {
    for (;;) {
      const QString typed = TyperHook()();
      // Only a null string cancels. An empty but non-null one goes through accept, is refused and
      // makes the loop ask again.
      if (typed.isNull()) return QString();
      dlg.edit_->setText(typed);
      dlg.accept();
      if (!dlg.path_.isEmpty()) return dlg.path_;
    }
  }
  return dlg.exec() == QDialog::Accepted ? dlg.path_ : QString();
}

// A form for the tests of generated pages: it shows one function code of the
// page's device in an edit, reads it on upload and writes the edited text on
// download, all through the device context the page handed it.
#pragma once

#include <QLineEdit>
#include <QVBoxLayout>

#include "formdialog.h"
#include "linkhub/datasrvbase.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"

namespace shelltest {

class ValueForm : public CZelkFormDialog {
 public:
  static constexpr const char* kNumber = "H02-10";
  static int& LiveRedraws() {
    static int n = 0;
    return n;
  }

  ValueForm() {
    edit_ = new QLineEdit(this);
    edit_->setObjectName("valueEdit");
    edit_->setGeometry(40, 30, 160, 26);
  }
  QLineEdit* Edit() const { return edit_; }
  CFunCode* Code() const { return m_Device.pFunCodes ? m_Device.pFunCodes->GetFunCodePtrByNum(kNumber) : nullptr; }

  bool HasAutoRead() const override { return true; }
  void RedrawLiveElements() override {
    ++LiveRedraws();
    if (CFunCode* code = Code()) edit_->setPlaceholderText(code->GetFunCodeValue(1));
  }
  bool CheckOnline(bool) override { return m_Device.pDataSrv && m_Device.pDataSrv->GetConnectState(); }
  void UploadValues() override {
    CFunCode* code = Code();
    if (!code || !CheckOnline(false)) return;
    if (m_Device.pDataSrv->ReadFunCode(code, 1000, true) == 0) edit_->setText(code->GetFunCodeValue(1));
  }
  void DownloadValues() override {
    CFunCode* code = Code();
    if (!code || !CheckOnline(false)) return;
    code->SetFunCodeValue(edit_->text(), 0);
    m_Device.pDataSrv->WriteFunCode(code, 1000, true, true);
  }

 private:
  QLineEdit* edit_ = nullptr;
};

}  // namespace shelltest

// The form window of a generated page's sub-page, and the modal dialog that
// shows one form alone.
//
// CZelkFormDialog is the empty form: a white child window with a blue-edged
// frame, the device context its content talks through, and the operations
// the page view and the page manager call on it. The flow-chart content (its
// loading, variables, workers and drawing) is a subclass that registers its
// class with RegisterFormClass; until one is registered, the generated pages
// build plain forms. Every form a page or the modal dialog creates comes from
// CreateFormDialog.
//
// CZelkFormDialogModal shows one form in a skinned dialog with upload,
// download, close and (hidden) help buttons; it always ends at 680 x 540.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

#include "winui/messages.h"
#include "zelkcontrols/zelkdialog.h"

class CDataSrvBase;
class CFunCodeInterface;
class IGetDeviceInfo;
class ISetDeviceInfo;
class CZelkButton;
class CZelkStatic;
class QPainter;

// The device a form talks to (all borrowed).
struct FormDeviceContext {
  CDataSrvBase* pDataSrv = nullptr;
  CFunCodeInterface* pFunCodes = nullptr;
  IGetDeviceInfo* pGetDevice = nullptr;
  ISetDeviceInfo* pSetDevice = nullptr;
  int nDeviceType = 0;
  int nModuleId = 0;
  QString strDeviceName;
};

class CZelkFormDialog : public QWidget, public CMsgReceiver {
 public:
  // Control id of the focus anchor.
  static constexpr int kFocusAnchorId = 0x3000;

  explicit CZelkFormDialog(QWidget* parent = nullptr);
  ~CZelkFormDialog() override;

  // Content operations; the plain form has no content, so they do nothing.
  // Gives the form a new, empty flow page.
  virtual void NewFlowPage() {}
  // Loads the page description of a sub-page form (once, right after creation).
  virtual void LoadFlowPage(const QString& pageKey) { (void)pageKey; }
  // Loads the page description of a modal form.
  virtual void LoadModalFlowPage(const QString& pageKey) { (void)pageKey; }
  // True when the content has values the device's monitor refreshes.
  virtual bool HasAutoRead() const { return false; }
  virtual void RedrawLiveElements() {}
  // The upload and download commands of the form.
  virtual void UploadValues() {}
  virtual void DownloadValues() {}
  // The device is reachable (show: say why not).
  virtual bool CheckOnline(bool show) {
    (void)show;
    return false;
  }
  // The largest right and bottom edge of the content; false without content.
  virtual bool GetElemMaxPos(int& x, int& y) const {
    (void)x;
    (void)y;
    return false;
  }

  // Width and height the content needs: (0, 0) without content, else its
  // largest edges plus 10, each at most the screen's.
  QSize GetContentSize() const;
  // Ends the form's work before its window goes (monitor registrations,
  // workers); runs once, from DestroyForm or the destructor.
  void DestroyForm();

  int m_nStandalone = 1;  // 0 for every form a page or the modal dialog makes
  int m_nLive = 0;        // set by the page's poll: the form has auto-read values
  FormDeviceContext m_Device;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  // The form's own end of work (content subclasses stop their workers and
  // withdraw their monitor registrations here).
  virtual void OnDestroyForm() {}
  // Draws the content over the white form.
  virtual void PaintContent(QPainter& p) { (void)p; }

  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  CZelkStatic* anchor_ = nullptr;
  bool destroyed_ = false;
};

// The class of the forms the pages build (null: the plain form).
using FormFactory = std::function<CZelkFormDialog*()>;
void RegisterFormClass(FormFactory factory);
// A new form of the registered class, not yet shown, with `parent`.
CZelkFormDialog* CreateFormDialog(QWidget* parent);

class CZelkFormDialogModal : public CZelkDialog {
 public:
  static constexpr int kWidth = 680;
  static constexpr int kHeight = 540;
  enum : int { kUploadId = 8698, kDownloadId = 8699, kHelpId = 8700, kCloseId = 8701 };

  explicit CZelkFormDialogModal(QWidget* parent = nullptr);
  ~CZelkFormDialogModal() override;

  void CreateControls() override;
  void InitControls() override;
  void ResizeControls() override;
  void FreeControls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  CZelkFormDialog* Form() const { return form_; }
  CZelkButton* Button(int id) const;
  CZelkStatic* Separator() const { return separator_; }

  QString m_strPageKey;
  FormDeviceContext m_Device;

 private:
  CZelkFormDialog* form_ = nullptr;
  CZelkStatic* separator_ = nullptr;
  CZelkButton* upload_ = nullptr;
  CZelkButton* download_ = nullptr;
  CZelkButton* close_ = nullptr;
  CZelkButton* help_ = nullptr;
};

// CFastDebugPageBase: the base of every trial-run page (the wizards' step
// pages, the mode pages of the servo wizard's steps 2 and 3 and the sub-pages
// some pages embed). It gives a page one look (white, one font, black
// statics), a life cycle the frame drives, the list of function-code
// bindings that are shown whenever the page is shown and stored when it is
// left, the sub-pages of which one is shown at a time, the three page buttons
// (previous 8548, next 8549, 8551) and the pictures a page loads.
//
// A page is constructed without a window; the wizard gives it the device name
// and calls CreatePage with its template id and parent: the template's
// controls are built (BuildTemplate), then the dialog initialisation runs:
// the page font, CreateControls, InitControls. Controls are children of the
// page and go with it. Esc, Enter and Alt+F4 never close or confirm a page.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <initializer_list>
#include <vector>

#include "funcodebind.h"
#include "linkhub/iobserver.h"
#include "winui/dialog.h"
#include "zelkcontrols/zelkbutton.h"

class CZelkButton;
class CZelkComboBox;
class CZelkEdit;
class CZelkStatic;
class CZelkTreeCtrl;
class QGroupBox;
class QLabel;

class CFastDebugPageBase : public CDialog, public IObServer {
 public:
  static constexpr int kTemplate = 2002;  // an empty child dialog
  static constexpr int kPrevButton = 8548;
  static constexpr int kNextButton = 8549;
  static constexpr int kSkipButton = 8551;
  static constexpr int kFontHeight = 13;
  static constexpr int kToolTipWidth = 400;

  CFastDebugPageBase();
  ~CFastDebugPageBase() override;

  // Creates the page's window on `templateId` as a child of `parent`: the
  // template's controls, then the dialog initialisation. TRUE when created.
  BOOL CreatePage(int templateId, QWidget* parent);
  BOOL OnInitDialog() override;
  void CreatePageFont();
  int TemplateId() const { return templateId_; }

  // ---- the page operations (see the wizards for their use) ----
  virtual void BuildTemplate(int templateId);
  virtual void CreateControls() {}
  virtual void InitControls() {}
  virtual void AdjustLayout();
  virtual void FreeControls() {}
  virtual int CanSwitch() { return 1; }
  virtual QString CannotSwitchMsg() { return QString(); }
  virtual int GetPageStatus() { return -1; }
  virtual int GetNextCode(int code) { return code * 10 + 1; }
  virtual int BeforeLeave() { return StoreBindings(); }
  // Stores every binding in list order: -1 at the first one refused (the
  // rest is not stored), else 0.
  virtual int StoreBindings();
  // Shows every binding from the parameter set (also done on every show).
  void ShowBindings();
  // One row of a page: a value control, the code's number and its label.
  struct tagBindRow {
    int value;
    const char* number;
    int label;
  };
  // Empties the binding list, then binds each row (value control and label)
  // in order and appends its record, bound or not.
  void BindRows(std::initializer_list<tagBindRow> rows);

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- tool tips ----
  BOOL EnsureToolTip() { return TRUE; }
  // The child's tool tip; FALSE when the page has no child of that id.
  BOOL AddToolTip(int controlId, const QString& text);

  // ---- page buttons ----
  void CreatePageButtons();
  void FreePageButtons();
  QWidget* PageButton(int id) const;

  // ---- sub-pages ----
  void ShowSubPage(int n);
  int SubPageCanSwitch();
  void FreeSubPages();

  // ---- controls of templates and pages (rectangles in client pixels) ----
  CZelkStatic* AddStatic(int id, const QRect& r, const QString& text, int fontHeight = 0);
  CZelkComboBox* AddCombo(int id, const QRect& r, int fontHeight = 0);
  CZelkEdit* AddEdit(int id, const QRect& r);
  CZelkButton* AddButton(int id, const QRect& r, const QString& text);
  CZelkTreeCtrl* AddTree(int id, const QRect& r);
  QGroupBox* AddGroup(int id, const QRect& r, const QString& text);
  // A picture static (SS_BITMAP | SS_CENTERIMAGE), empty.
  QLabel* AddPicture(int id, const QRect& r);
  // Enables or disables a control by id (a skinned label takes its normal
  // colours back when enabled).
  void EnableControl(int id, bool on);
  // The same in dialog units.
  static QRect Du(int x, int y, int w, int h);
  // Sets the font of a label (height, face of text 817).
  void SetLabelFont(int id, int height);
  // Widens the drop-down list of a combo to its widest item + 30 pixels.
  void FitDropDown(int id);
  // Loads a picture for the language (kept in the page's picture list) into
  // a picture static; an empty picture when the language has no file.
  void ShowLanguagePicture(int staticId, const QString& chinese, const QString& english, int language);

  // IObServer: the pages want nothing of the data service's records.
  void OnOscData(void*) override {}
  int GetObServerType() override { return 7; }

  // ---- fields ----
  QFont m_PageFont;
  QString m_strDevice;  // the project's name of the device
  QString m_strSecond;
  std::vector<tagFunCodeBind> m_Binds;
  int m_bColorStatic = 1;
  int m_bColorButton = 1;
  QString m_strTitle;  // the wizard step's caption
  int m_nSubPage = 0;
  int m_nSpare1 = -1;
  int m_nSpare2 = 1;
  QRect m_rcPage = QRect(0, 0, 800, 540);
  std::vector<CFastDebugPageBase*> m_SubPages;  // owned
  QPointer<CZelkButton> m_pPrev, m_pNext, m_pSkip;
  std::vector<QImage> m_Bitmaps;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void OnDestroy() override;
  void OnCancel() override {}
  void OnOK() override {}

 private:
  int templateId_ = kTemplate;
};

namespace trialrun {

// The face of the pages' fonts (text 817).
QString PageFace();
// The picture file for a language index: 0 the Chinese picture, 1 the
// English one, any other index none (empty).
QString PictureFor(int language, const QString& chinese, const QString& english);
// The current language index of the text service.
int CurrentLanguage();

}  // namespace trialrun

// The progress dialogs of the oscilloscopes and the connection tools: the
// skinned progress bar CZelkProgressCtrl, the small skinned dialog
// CDialogProgress (a bar, an information line, two buttons of which the
// first stays hidden) and the sampling progress CSampProgress, whose button
// stops the capture by posting WM_OSC_STOP (lParam 1) to its oscilloscope.
#pragma once

#include <QProgressBar>

#include "winui/messages.h"
#include "zelkcontrols/skinstyle.h"
#include "zelkcontrols/zelkdialog.h"

class QPushButton;
class CZelkStatic;

class CZelkProgressCtrl : public QProgressBar {
 public:
  explicit CZelkProgressCtrl(QWidget* parent = nullptr);
  void SetBarColors(COLORREF from, COLORREF to) {
    barFrom_ = from;
    barTo_ = to;
  }
  // The text drawn inside the bar.
  void SetWindowText(const QString& text) {
    text_ = text;
    update();
  }
  QString WindowText() const { return text_; }
  CSkinStyle m_skin;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  COLORREF barFrom_ = 0xDCDCDC;
  COLORREF barTo_ = 0x701919;
  QString text_;
};

class CDialogProgress : public CZelkDialog {
 public:
  enum : int { IDC_FIRST = 8448, IDC_SECOND = 8449, IDC_BAR = 11520, IDC_INFO = 0x3000 };

  explicit CDialogProgress(QWidget* parent = nullptr);
  ~CDialogProgress() override;

  void CreateControls() override;
  void ResizeControls() override;
  void FreeControls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Each does nothing while its control does not exist.
  void SetInfoText(const QString& text);
  void SetProgressText(const QString& text);
  void SetPos(int percent);
  void SetButtonText(const QString& text);

  CZelkProgressCtrl* Bar() const { return bar_; }
  QPushButton* FirstButton() const { return first_; }
  QPushButton* SecondButton() const { return second_; }

 private:
  QPushButton* first_ = nullptr;
  QPushButton* second_ = nullptr;
  CZelkProgressCtrl* bar_ = nullptr;
  CZelkStatic* info_ = nullptr;
};

class CSampProgress : public CDialogProgress {
 public:
  // `scope` receives WM_OSC_STOP when the stop button is pressed.
  CSampProgress(QWidget* parent, HWND scope) : CDialogProgress(parent), scope_(scope) {}
  void InitControls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  HWND scope_;
};

// The progress of a recorded capture's upload (caption "触发采样"): shown
// beside the oscilloscope without stopping it, closed by its window at the
// end of the upload; its button only hides it (the upload goes on). Its stop
// button stays hidden: the oscilloscope's own button stops a capture.
class CUploadProgress : public CDialogProgress {
 public:
  explicit CUploadProgress(QWidget* parent) : CDialogProgress(parent) {}
  void InitControls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Shows "<percent>%" (or "100%") and the bar at that position.
  void SetPercent(int percent);
};

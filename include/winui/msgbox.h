// Message boxes: stands in for MessageBox / AfxMessageBox. Every box of the
// workbench goes through the one CMessageBoxService, so that tests can script
// the answers and see which texts were shown.
//
//   int r = MessageBox(owner, text, "", MB_OK | MB_ICONERROR);
//   int r = MessageBoxLan(owner, 296, MB_OKCANCEL);   // records text 296
//
// From a worker thread the box is shown on the UI thread and the worker waits
// for the answer (do not hold a link lock meanwhile).
//
// Scripting: while answers are queued (PushAnswer), each box takes the next
// one instead of being shown. With SetScripted(true), or on the offscreen
// platform where nobody could answer, a box with no queued answer takes its
// default button (the first, or the one MB_DEFBUTTON2/3 names). Every box is
// recorded (Shown()).
#pragma once

#include <QString>
#include <deque>
#include <mutex>
#include <vector>

#include "win/singleton.h"
#include "win/types.h"

class QMessageBox;
class QWidget;

// Buttons.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
// Icons.
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
// Default button.
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
// The box stays on top of every window.
constexpr UINT MB_TOPMOST = 0x40000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct tagShownMessageBox {
  int textNumber = -1;  // the language text number, -1 for a text given as is
  QString text;
  QString caption;
  UINT type = 0;
  int answer = 0;
};

class CMessageBoxService : public CSingleton<CMessageBoxService> {
 public:
  // Shows (or answers by script) one box; returns IDOK, IDCANCEL, ...
  int Show(QWidget* owner, const QString& text, const QString& caption, UINT type, int textNumber = -1);

  void PushAnswer(int answer);
  void SetScripted(bool on);
  std::vector<tagShownMessageBox> Shown() const;
  // The text numbers shown, in order (-1 for texts given as is).
  std::vector<int> ShownTextNumbers() const;
  // Forgets queued answers and shown boxes, and ends scripting.
  void Reset();

  // The answer a box of `type` gives when nobody chooses.
  static int DefaultAnswer(UINT type);
  // Text, title and width of a box about to be shown: a box without a
  // caption carries the program's name and is wide enough for its title.
  static void PrepareBox(QMessageBox& box, const QString& text, const QString& caption);

 private:
  bool TakeScriptedAnswer(UINT type, int* answer);
  static int Ask(QWidget* owner, const QString& text, const QString& caption, UINT type);

  mutable std::mutex mutex_;
  std::deque<int> answers_;
  bool scripted_ = false;
  std::vector<tagShownMessageBox> shown_;
};

int MessageBox(QWidget* owner, const QString& text, const QString& caption, UINT type);
// The box of language text `textNumber` (LanText) with an empty caption.
int MessageBoxLan(QWidget* owner, int textNumber, UINT type);

// CScopeToolStrip: the strip of tool buttons above an oscilloscope's graph,
// built from a table: which tools it holds, their control ids, and the few
// rules in which the oscilloscopes differ. The graph keeps the modes (zoom,
// move, tips, marks, points, cursors, the whole record in view); a button
// only mirrors its mode in its picture (the selected picture while the mode
// is on). Zoom, move and the FFT selection switch each other off. The file tools (open, save)
// are the host panel's: the strip hands them over (onFileTool).
//
//   std::vector<TOOL_ENTRY> tools = {{TOOL_OPEN, 0x2100}, {TOOL_SAVE, 0x2101}, ...};
//   auto* strip = new CScopeToolStrip(parent, &graph, tools, TOOL_STRIP_RULES());
//   strip->onFileTool = [](int kind) { ... };
//
// ScopeFileDialog asks for a file to open or save; tests replace it.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "winui/messages.h"

class CWaveViewAPI;
class CIconButton;
class CZelkButton;

enum TOOL_KIND : int {
  TOOL_OPEN = 0,
  TOOL_SAVE = 1,
  TOOL_SEPARATOR = 10,
  TOOL_BITMAP = 20,
  TOOL_ZOOM = 21,
  TOOL_MOVE = 22,
  TOOL_TIP = 23,
  TOOL_MARK = 24,
  TOOL_CURSOR = 25,
  TOOL_POINT = 26,
  TOOL_WHOLE = 27,  // the whole record in view
  TOOL_FFT = 28,    // a dragged span of the graph goes to the FFT window
  TOOL_COMPARE = 40,
  TOOL_NO_COMPARE = 41,
};

struct TOOL_ENTRY {
  int kind = TOOL_OPEN;
  int id = 0;  // control id (none for a separator)
  bool hidden = false;
};

struct TOOL_STRIP_RULES {
  int firstX = 10;                  // x of the first button
  int extraGapAfter = 3;            // after this many buttons the step grows by extraGap (-1: never)
  int extraGap = 4;                 // added to the 26-pixel step once
  int separatorGap = 4;             // a separator's width
  bool tipCursorExclusive = false;  // tips switch the cursors off and the cursors the tips
  int textButtonId = 0;             // the panel toggle (text button at the right), 0: none
};

namespace ScopeFileDialog {
// Asks for a path; empty when cancelled. `save` chooses the save dialog.
using Chooser = std::function<QString(QWidget* parent, bool save, const QString& title, const QString& folder,
                                      const QString& filter, const QString& defaultSuffix)>;
QString Ask(QWidget* parent, bool save, const QString& title, const QString& folder, const QString& filter,
            const QString& defaultSuffix);
// Replaces the dialog (tests); null restores it.
void SetChooser(Chooser chooser);
}  // namespace ScopeFileDialog

class CScopeToolStrip : public QWidget, public CMsgReceiver {
 public:
  static constexpr int kButtonSize = 24;
  static constexpr int kStep = 26;
  static constexpr int kTextButtonWidth = 80;
  static constexpr int kTextButtonRight = 120;

  CScopeToolStrip(QWidget* parent, CWaveViewAPI* graph, const std::vector<TOOL_ENTRY>& tools,
                  const TOOL_STRIP_RULES& rules);
  ~CScopeToolStrip() override;

  // The open and save tools (kind) go to the host.
  std::function<void(int kind)> onFileTool;
  // The whole-record tool switched (on or off), after the graph did.
  std::function<void(bool on)> onWholeRecord;
  // The text button was pressed.
  std::function<void()> onTextButton;

  // Runs a tool by kind as its button does.
  void Run(int kind);
  void ToggleZoom();
  void ToggleMove();
  void ToggleTip();
  void ToggleMark();
  // Tips and marks off, both buttons released (while sampling runs).
  void TipAndMarkOff();
  void TogglePoint();
  void ToggleWhole();
  void ToggleFFT();
  void ShowCursors();
  // The bitmap of the graph: asks for a path and saves a ".bmp" one (any case).
  void SaveBitmap();
  bool SaveBitmapTo(const QString& path);
  // The cursor button in its normal picture (the cursors were closed).
  void ResetCursorButton();
  // Shows a tool in its selected (on) or normal picture.
  void Look(int kind, bool on);
  void EnableTool(int kind, bool enable);

  CIconButton* Tool(int kind) const;
  int ToolId(int kind) const;
  CZelkButton* TextButton() const { return text_; }
  void SetText(const QString& text);
  CWaveViewAPI* Graph() const { return graph_; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  struct Slot {
    TOOL_ENTRY entry;
    CIconButton* button = nullptr;
  };
  void LayoutControls();
  const Slot* Find(int kind) const;

  CWaveViewAPI* graph_;
  TOOL_STRIP_RULES rules_;
  std::vector<Slot> slots_;
  CZelkButton* text_ = nullptr;
};

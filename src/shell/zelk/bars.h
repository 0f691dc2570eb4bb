// The bar classes of the main frame: the tool bar, the caption panel that
// holds the control dialog, and the tool bars' image strip.
#pragma once

#include <QIcon>
#include <QToolBar>
#include <QWidget>

#include "win/types.h"

class CControlDialog;
class QAction;

// One of the frame's ten tool bars: flat, docked at the top, no context menu.
class CTyvMFCToolBar : public QToolBar {
 public:
  explicit CTyvMFCToolBar(const QString& title, QWidget* parent = nullptr);

  // Appends a button of command id `id`; `showText` puts the text beside the image.
  QAction* AddButton(int id, int image, const QString& text, const QString& tip, bool showText);
  // The button of a command id, null when the bar has none.
  QAction* ButtonOf(int id) const;
  // The command ids of the buttons in order, 0 for a separator.
  std::vector<int> ButtonIds() const;
  void RemoveAllButtons();

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
};

// The caption panel: holds the control dialog; the frame keeps it hidden.
class CControlPanel : public QWidget {
 public:
  explicit CControlPanel(QWidget* parent = nullptr);
  CControlDialog* Dialog() const { return dialog_; }
  void SetColors(COLORREF from, COLORREF to);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  CControlDialog* dialog_ = nullptr;
  COLORREF from_ = 0x787878;
  COLORREF to_ = 0xC8BEB4;
};

namespace shell {
// Edge of the tool bars' images (px).
constexpr int kToolImageSize = 24;
// Image `index` of the tool bars' image strip, drawn at run time; an index
// without a picture gives a plain square.
QIcon ToolImage(int index);
}  // namespace shell

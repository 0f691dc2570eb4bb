// The parameter list's small dialogs: the two white panes of the page that
// hold the module tree and the grids, the colour legend under the grids, and
// the Yes/No question that lists function codes before a transfer.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <functional>
#include <vector>

#include "win/types.h"
#include "winui/dialog.h"

class CParamPanel;
class CParamListModel;
class CFuncListProc;

// A white child pane that hands its size to a layout function and never
// closes on Enter or Escape.
class CPaneDlg : public CDialog {
 public:
  explicit CPaneDlg(QWidget* parent = nullptr);
  void SetLayout(std::function<void(const QRect&)> layout) { layout_ = std::move(layout); }
  CParamPanel* panel = nullptr;
  CParamListModel* model = nullptr;
  CFuncListProc* controller = nullptr;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  std::function<void(const QRect&)> layout_;
};

class CTreeDlg : public CPaneDlg {
 public:
  static constexpr int kTemplate = 2001;
  using CPaneDlg::CPaneDlg;
  // The module tree's selection goes to the controller.
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class CListDlg : public CPaneDlg {
 public:
  static constexpr int kTemplate = 2003;
  using CPaneDlg::CPaneDlg;
};

// The colour legend: one swatch and text per entry, 20 pixels apart.
class CMarkColorDlg : public QWidget {
 public:
  struct Entry {
    COLORREF colour;
    QString text;
  };
  CMarkColorDlg(std::vector<Entry> entries, QWidget* parent);
  const std::vector<Entry>& Entries() const { return entries_; }
  // Where entry i's swatch and text are painted (client coordinates).
  static QRect SwatchRect(int i, int top = 0);
  static QRect TextRect(int i, int top = 0);
  // Where entry i's text is painted in this legend's font: as tall as a line
  // of it, raised to end inside the legend when the legend is low.
  QRect ShownTextRect(int i) const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::vector<Entry> entries_;
};

// The question that lists codes: Yes (IDOK) or No (IDCANCEL); no other way out.
class CCheckFunCodeDlg : public CDialog {
 public:
  explicit CCheckFunCodeDlg(QWidget* parent = nullptr);
  void SetTexts(const QString& caption, const QString& prompt, const QStringList* entries);
  BOOL OnInitDialog() override;
  QListWidget* List() const { return list_; }
  QLabel* Prompt() const { return prompt_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QLabel* prompt_;
  QListWidget* list_;
  QString caption_;
  QString promptText_;
  const QStringList* entries_ = nullptr;
};

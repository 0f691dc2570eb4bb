// CFuncPageInfo and CFuncGroupInfo: the sub-pages of a page group, each with
// its window and tab button, one of them shown at a time. The workbench's
// generated pages keep their form pages in one, the trial-run wizards' tab
// containers their tables.
//
// An entry borrows its window and tab button: the group never creates,
// destroys or deletes them (their owner does, before it empties the group).
#pragma once

#include <QRect>
#include <QString>
#include <vector>

class QWidget;
class CZelkButton;

class CFuncPageInfo {
 public:
  static constexpr int kDefaultTabWidth = 116;

  CFuncPageInfo() = default;
  CFuncPageInfo(QWidget* window, CZelkButton* tab, const QString& name, const QString& second, const QString& third)
      : m_pWnd(window), m_pTab(tab), m_strName(name), m_strDescription(second), m_strPageKey(third) {}
  virtual ~CFuncPageInfo() = default;
  CFuncPageInfo(const CFuncPageInfo&) = default;  // copies the pointers without owning them
  CFuncPageInfo& operator=(const CFuncPageInfo&) = default;

  QWidget* m_pWnd = nullptr;      // the sub-page window
  CZelkButton* m_pTab = nullptr;  // its tab button
  QString m_strName;              // the tab's caption
  QString m_strDescription;       // the second text (a generated page's description)
  QString m_strPageKey;           // the third text (a generated page's flow-page key)
  int m_nShown = 1;               // the tab takes room in the strip
  QRect m_rcTab;                  // (left, top) .. (right, bottom) as laid out
  int m_nTabWidth = kDefaultTabWidth;
};

class CFuncGroupInfo {
 public:
  CFuncGroupInfo() = default;
  virtual ~CFuncGroupInfo() { RemoveAll(); }
  CFuncGroupInfo(const CFuncGroupInfo&) = delete;
  CFuncGroupInfo& operator=(const CFuncGroupInfo&) = delete;

  // Appends an entry made of the arguments.
  void AddPageInfo(QWidget* window, CZelkButton* tab, const QString& name, const QString& second,
                   const QString& third) {
    m_Pages.emplace_back(window, tab, name, second, third);
  }
  // Shows the window of the entry at `index` and hides every other entry's
  // window (entries without a window are skipped); an index outside the list
  // hides them all.
  void ShowOnly(int index);
  // Colours every entry's tab button: the one at `selected` in the page
  // buttons' blue with white text, the others pale with dark text.
  void ColourTabs(int selected);
  // Forgets every entry; their windows and buttons are not touched.
  void RemoveAll() {
    m_Pages.clear();
    m_nCurrent = 0;
  }
  int Count() const { return static_cast<int>(m_Pages.size()); }

  std::vector<CFuncPageInfo> m_Pages;
  int m_nCurrent = 0;  // the shown entry
};

/*
 * Builds a page of child widgets below a title band that paintEvent draws itself. CreatePageCtrls
 * settles which device and entry the page stands for, lays out either the device card or a plain
 * page, adds tiles for further entries, and then starts the timer that drives Refresh. A language
 * change tears down what was built and runs CreatePageCtrls again, so built_, state_ and stateDot_
 * must match the widgets that exist at that moment. A click on a tile goes through OpenEntry,
 * which looks the entry up by name and hands its group to CPageProc.
 */
#include "shellpage.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "linkhub/datasrvbase.h"
#include "modelcatalog/devicerecords.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "modelcatalog/pagekinds.h"
#include "projproc.h"
#include "textbank/lanservices.h"
#include "winui/colors.h"
#include "zelkcontrols/gradient.h"
#include "zelkcontrols/skincolors.h"

namespace {

constexpr int kTileWidth = 150;
constexpr int kTileHeight = 96;
// A full row is 5 * 150 + 4 * 12 = 798 px wide, with the 12 px spacing set in BuildTiles.
constexpr int kTileColumns = 5;
constexpr int kMargin = 24;

QString LinkText(const _Comm_Address_& a) {
  switch (a.nType) {
    case COMM_TYPE_SERIAL:
      // The last arg call fills %3 and %4 in one pass, so a percent sign inside the first text is
      // not taken for a placeholder.
      return QStringLiteral("COM%1 · %2 baud · %3 %4")
          .arg(a.nComPort)
          .arg(a.nBaudRate)
          .arg(a.strComText, a.strComText2);
    case COMM_TYPE_TCP: return QStringLiteral("TCP");
    case COMM_TYPE_USB: return QStringLiteral("USB");
    case COMM_TYPE_CAN: return QStringLiteral("CAN %1").arg(a.strComText2);
    default: return QStringLiteral("-");
  }
}

QLabel* FieldLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet("color: #5b6675;");
  return l;
}

QLabel* ValueLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet("color: #1d2733; font-weight: 600;");
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

}  // namespace

CShellPage::CShellPage() {
  setObjectName("shellPage");
  SetHeaderBand(false);
}

// Stopping the timer is enough here: the widgets are children of the page and are deleted with it.
void CShellPage::DestroyPageCtrls() { refresh_.KillTimer(1); }

// The order matters. The timer stops before the labels it writes to are deleted, and the old
// layout goes first because a widget takes no second layout while it still has one. The QPointers
// read null for a widget that has already gone, which makes its delete harmless.
void CShellPage::OnLanguageChanged() {
  refresh_.KillTimer(1);
  delete layout();
  for (const QPointer<QWidget>& w : built_) delete w.data();
  built_.clear();
  // Both labels died with the card. A rebuild that makes no card leaves them null, and Refresh and
  // StateText test state_ for that.
  state_ = nullptr;
  stateDot_ = nullptr;
  CreatePageCtrls();
  update();
}

void CShellPage::CreatePageCtrls() {
  // Snapshot of the children present before building; the loop near the end records as built_ just
  // the widgets that are new since then.
  const QObjectList before = children();
  CProjProc* context = CProjProc::Instance();
  // In industry mode a page of a device on the line is that device's; a page
  // of no device (the line's own) is the line's.
  deviceType type = Integration;
  // The call serves as a test for whether the device is known; the type it fills in is not used
  // afterwards.
  const bool device = context->m_pDeviceManage && context->m_pDeviceManage->GetDeviceType(type, DeviceName());
  device_ = context->m_bIndustryMode && !device ? context->m_strIndustryName : DeviceName();
  const FunctionList& group = Entries();
  // With an empty group entry_ keeps its previous value, and kind_ follows it.
  if (!group.empty() && group.front()) entry_ = *group.front();
  kind_ = entry_.nFunctionId;
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, win::ToQColor(CSkinColors::Instance()->Get(CSkinColors::PageBackground)));
  setPalette(pal);

  auto* grid = new QGridLayout(this);
  // The top margin is 64 + 24 = 88 px, which keeps the widgets clear of the painted title band.
  grid->setContentsMargins(kMargin, kTitleHeight + kMargin, kMargin, kMargin);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(16);
  int row = 0;
  std::vector<_FunctionInfo_> tiles;
  if (kind_ == PageKind::NetMapyPage) {
    BuildCard(grid, row++);
    // The device's first-level entries, in tree order.
    std::vector<std::int32_t> depths;
    QStringList names, images;
    CProjProc* proc = CProjProc::Instance();
    if (proc->GetFunctionNames(device_, depths, names, images)) {
      // Bounded by the shorter of depths and names; a missing image yields an empty string through
      // value().
      for (std::size_t i = 0; i < depths.size() && i < static_cast<std::size_t>(names.size()); ++i) {
        if (depths[i] != 1) continue;
        _FunctionInfo_ e;
        e.strName = names[static_cast<int>(i)];
        QString image = images.value(static_cast<int>(i));
        // Swaps the last five characters, so "abcT.bmp" becomes "abcL.bmp"; other endings stay as
        // they are.
        if (image.endsWith("T.bmp")) image.replace(image.size() - 5, 5, "L.bmp");
        e.strLargeImage = image;
        // The page's own entry gets no tile, as it would lead back here.
        if (e.strName != entry_.strName) tiles.push_back(e);
      }
    }
  } else {
    // Starts at 1 because element 0 is the page's own entry, taken into entry_ above.
    for (std::size_t i = 1; i < group.size(); ++i) {
      if (group[i]) tiles.push_back(*group[i]);
    }
  }
  if (!tiles.empty()) {
    auto* heading = new QLabel(LanText(2209), this);
    heading->setStyleSheet("color: #2b3a4a; font-size: 15px; font-weight: 600;");
    grid->addWidget(heading, row++, 0, 1, kTileColumns);
    BuildTiles(grid, row++, tiles);
  } else if (kind_ != PageKind::NetMapyPage) {
    auto* note = new QLabel(LanText(2210), this);
    note->setWordWrap(true);
    note->setStyleSheet("color: #5b6675; font-size: 13px;");
    grid->addWidget(note, row++, 0, 1, kTileColumns);
  }
  // row is now one past the last used row. That empty row and the unused column after the tiles
  // take the spare space, so the content stays at the top left.
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(kTileColumns, 1);
  for (QObject* child : children()) {
    if (child->isWidgetType() && !before.contains(child)) built_.emplace_back(static_cast<QWidget*>(child));
  }
  // Called once directly, so the state is filled in before the first timer tick.
  Refresh();
  refresh_.SetTimer(1, kRefreshMs);
}

void CShellPage::BuildCard(QGridLayout* grid, int row) {
  auto* card = new QFrame(this);
  card->setObjectName("deviceCard");
  card->setStyleSheet("#deviceCard { background: white; border: 1px solid #d5dbe3; border-radius: 6px; }");
  auto* g = new QGridLayout(card);
  g->setContentsMargins(20, 16, 20, 16);
  g->setHorizontalSpacing(28);
  g->setVerticalSpacing(8);
  CProjProc* proc = CProjProc::Instance();
  // The dashes remain for whatever the lookups below do not supply.
  QString model = "-", link = "-", address = "-";
  _Comm_Address_ comm;
  // A device on an industry's line shows its own model and bus address; its
  // link is the line's (the accessor answers with it).
  if (IGetDeviceInfo* get = proc->GetDeviceInfo(device_)) {
    _DeviceModel m;
    if (get->GetDeviceModel(m, device_, -1)) {
      model = m.strModel + (m.strVersion.isEmpty() ? QString() : "  V" + m.strVersion);
      address = m.strAddress.isEmpty() ? "-" : m.strAddress;
    }
    if (get->GetCommAddress(comm, device_)) link = LinkText(comm);
  } else if (proc->m_bIndustryMode && proc->m_pIndustry) {
    proc->m_pIndustry->GetIndustryCommAddress(comm);
    link = LinkText(comm);
  }
  g->addWidget(FieldLabel(LanText(2216), card), 0, 0);
  g->addWidget(ValueLabel(device_, card), 0, 1);
  g->addWidget(FieldLabel(LanText(2205), card), 1, 0);
  g->addWidget(ValueLabel(model, card), 1, 1);
  g->addWidget(FieldLabel(LanText(2206), card), 0, 2);
  g->addWidget(ValueLabel(link, card), 0, 3);
  g->addWidget(FieldLabel(LanText(2207), card), 1, 2);
  g->addWidget(ValueLabel(address, card), 1, 3);
  g->addWidget(FieldLabel(LanText(2208), card), 2, 0);
  auto* stateBox = new QWidget(card);
  auto* sl = new QHBoxLayout(stateBox);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->setSpacing(6);
  stateDot_ = new QLabel(stateBox);
  stateDot_->setFixedSize(12, 12);
  // Starts empty; Refresh writes the text and the dot's colour.
  state_ = ValueLabel(QString(), stateBox);
  state_->setObjectName("deviceState");
  sl->addWidget(stateDot_);
  sl->addWidget(state_);
  sl->addStretch(1);
  g->addWidget(stateBox, 2, 1);
  g->setColumnStretch(4, 1);
  grid->addWidget(card, row, 0, 1, kTileColumns);
}

void CShellPage::BuildTiles(QGridLayout* grid, int row, const std::vector<_FunctionInfo_>& tiles) {
  auto* box = new QWidget(this);
  auto* g = new QGridLayout(box);
  g->setContentsMargins(0, 0, 0, 0);
  g->setSpacing(12);
  int i = 0;
  for (const _FunctionInfo_& e : tiles) {
    auto* b = new QToolButton(box);
    b->setObjectName("tile");
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIcon(QIcon(e.strLargeImage));
    b->setIconSize(QSize(32, 32));
    b->setText(e.strName);
    b->setToolTip(e.strText2.isEmpty() ? e.strName : e.strText2);
    b->setFixedSize(kTileWidth, kTileHeight);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        "QToolButton#tile { background: white; border: 1px solid #d5dbe3; border-radius: 6px; color: #1d2733;"
        " padding-top: 10px; }"
        "QToolButton#tile:hover { border-color: #1f6bc5; background: #f3f8fe; }"
        "QToolButton#tile:pressed { background: #e2eefb; }");
    // The click handler keeps its own copy, since the tiles vector is local to CreatePageCtrls and
    // gone by the time of a click.
    const QString name = e.strName;
    connect(b, &QToolButton::clicked, this, [this, name] { OpenEntry(name); });
    // Fills row by row: tile 7 lands in row 1, column 2.
    g->addWidget(b, i / kTileColumns, i % kTileColumns);
    ++i;
  }
  grid->addWidget(box, row, 0, 1, kTileColumns, Qt::AlignLeft | Qt::AlignTop);
}

// Chooses the tree to search. The line's own page asks the project for the line's functions, a
// device on the line is asked for its own, and otherwise, including when that device has no
// accessor, the device functions are searched. A name that is not found opens nothing.
void CShellPage::OpenEntry(const QString& name) {
  FunctionList* group = nullptr;
  CProjProc* proc = CProjProc::Instance();
  if (proc->m_bIndustryMode && device_ == proc->m_strIndustryName) {
    proc->GetFunctionsAtName(name, group);
  } else if (IGetDeviceInfo* get = proc->m_bIndustryMode ? proc->GetDeviceInfo(device_) : nullptr) {
    group = get->GetFunctionsAtName(name, device_, -1);  // a device on the line: its own tree
  } else {
    proc->GetDeviceFunctionsAtName(name, group);
  }
  if (group && !group->empty()) CPageProc::Instance()->OpenPageGroup(group);
}

QString CShellPage::StateText() const { return state_ ? state_->text() : QString(); }

void CShellPage::Refresh() {
  if (!state_) return;
  CProjProc* proc = CProjProc::Instance();
  CDataSrvBase* srv = nullptr;
  // In industry mode the state shown is that of the line's connection, whichever device the page
  // belongs to.
  if (proc->m_bIndustryMode && proc->m_pIndustry) {
    srv = proc->m_pIndustry->GetIndustryDataSrv();
  } else if (IGetDeviceInfo* get = proc->GetDeviceInfo(device_)) {
    srv = get->GetDataSrv(device_);
  }
  // No data service counts as offline.
  const bool online = srv && srv->GetConnectState();
  state_->setText(LanText(online ? 2203 : 2204));
  stateDot_->setStyleSheet(online ? "background: #2e8b57; border-radius: 6px;"
                                  : "background: #9aa4ae; border-radius: 6px;");
}

void CShellPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  CSkinColors* skin = CSkinColors::Instance();
  const QRect band(0, 0, width(), kTitleHeight);
  // The whole page is filled first, since the band, icon and texts are drawn over it.
  p.fillRect(rect(), win::ToQColor(skin->Get(CSkinColors::PageBackground)));
  DrawGradientH(p, band, 0xF7EFE8, 0xFFFFFF);
  p.setPen(QColor(0xD5, 0xDB, 0xE3));
  p.drawLine(0, kTitleHeight - 1, width(), kTitleHeight - 1);
  int x = kMargin;
  const QPixmap icon(entry_.strLargeImage);
  if (!icon.isNull()) {
    p.drawPixmap(QRect(x, (kTitleHeight - 32) / 2, 32, 32), icon);
    // With an icon the texts start at 24 + 32 + 14 = 70 px; without one they start at the margin,
    // 24 px.
    x += 32 + 14;
  }
  QFont title = font();
  title.setPixelSize(18);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(0x1D, 0x27, 0x33));
  p.drawText(QRect(x, 10, width() - x - kMargin, 24), Qt::AlignLeft | Qt::AlignVCenter, entry_.strName);
  QFont sub = font();
  sub.setPixelSize(12);
  p.setFont(sub);
  p.setPen(QColor(0x5B, 0x66, 0x75));
  const QString second = entry_.strText2.isEmpty() ? device_ : device_ + "  ·  " + entry_.strText2;
  p.drawText(QRect(x, 36, width() - x - kMargin, 18), Qt::AlignLeft | Qt::AlignVCenter, second);
}

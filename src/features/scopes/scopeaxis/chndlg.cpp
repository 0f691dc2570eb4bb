/*
 * Runs the channel panel of the oscilloscope: what the four channels show, their colours and
 * scales, the channel layout and the sampling times. A choice in a channel box goes to
 * OnChannelChanged, which fills that channel's entry; ApplyChannelDisplay and EnableChannelRow
 * then carry the entry to the curves and the controls. The entries, the settings and the bit masks
 * are the shared state. Channels count from 0 to 3, and only 2 and 3 can show single bits. The
 * constructor makes controls, curves, settings and contents in that order, since the later steps
 * use the earlier ones; the destructor saves the channel settings.
 */
#include "scopeaxis/chndlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "linkhub/datasrvbase.h"
#include "paramcatalog/funcode.h"
#include "scopeaxis/bitdlg.h"
#include "scopeaxis/scopedecode.h"
#include "scopebase/colourpicker.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"
#include "winui/ctrlid.h"
#include "winui/fonts.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

constexpr COLORREF kCh3BitColors[16] = {0x40FF00, 0xFF8000, 0xFF00FF, 0xFF0080, 0x404000, 0x804000, 0xFF8080, 0x008080,
                                        0x8000FF, 0xFFFF00, 0x004080, 0x008000, 0x8080FF, 0x8000FF, 0xF04000, 0x002AA5};
constexpr COLORREF kCh4BitColors[16] = {0x008B8B, 0x32CD32, 0x00FFFF, 0x009300, 0x0000FF, 0xFFFF80, 0xFF00FF, 0x808040,
                                        0x0080FF, 0xFF2D96, 0x002AA5, 0xF04000, 0x8000FF, 0x8080FF, 0xFF8000, 0x80FF00};
// Variable ids, one row for each preset button and one column for each channel. ApplyPreset looks
// them up in the variable list.
constexpr int kPresetIds[3][4] = {{128, 129, 130, 132}, {131, 132, 134, 135}, {134, 135, 132, 0}};
// Keys of the two terminal masks in bitSets_. The map also holds masks under the ids of the bit
// channels, so a bit channel with id 1 or 2 would share a mask with the terminals.
constexpr int kDIKey = 1;
constexpr int kDOKey = 2;
constexpr int kMinLanes = 10;
constexpr unsigned kTerminalReadMs = 1000;
constexpr WORD kBaseFrequencyAddress = 0x3209;
constexpr int kTextNoChannelCurve = 398;
constexpr int kTextNoCmpCurve = 450;
constexpr int kTextBaseFrequency = 451;
constexpr int kTextNoNames = 452;
constexpr int kTextNoMatch = 453;
constexpr int kTextNoInterval = 454;
constexpr int kTextTriggerNone = 25028;
// The statics: header, column titles, row numbers and the sampling labels.
enum : int {
  // The order is fixed by its users: kStaticTexts is indexed by these values and the control ids
  // are IDC_STATIC_FIRST plus the value. ST_ROW1 is 6 and takes four places, one for each channel,
  // so ST_COEF is 10.
  ST_ID = 0,
  ST_CHANNEL,
  ST_COLOUR,
  ST_SHOW,
  ST_OWN_SCALE,
  ST_AUTO,
  ST_ROW1,
  ST_COEF = ST_ROW1 + 4,
  ST_BASE_PERIOD,
  ST_WINDOW,
  ST_MS,
};
// Text ids by static. The 0 for ST_ID is a filler: InitControls writes that label itself and
// starts reading here at ST_CHANNEL.
constexpr int kStaticTexts[ST_ROW1] = {0, 448, 392, 393, 394, 449};
constexpr int kTextCoef = 396;
constexpr int kTextWindow = 397;
constexpr int kDialogFontFace = 817;
// Pictures of the auto, up and down buttons (normal; the selected one follows).
constexpr int kPictureAuto = 18;
constexpr int kPictureUp = 20;
constexpr int kPictureDown = 22;
constexpr int kLayoutFontPoints = 10;

// The item CB_SELECTSTRING picks from the start index 0: the first item from
// the second on, wrapping round to the first, whose text begins with `name`
// (ignoring case); -1 when none does.
int SelectStringIndex(const QComboBox* combo, const QString& name) {
  const int n = combo->count();
  // With three items the indices tried are 1, 2 and 0. An empty box skips the loop, and with it
  // the division by n.
  for (int k = 1; k <= n; ++k) {
    const int i = k % n;
    if (combo->itemText(i).startsWith(name, Qt::CaseInsensitive)) return i;
  }
  return -1;
}

}  // namespace

CChnDlg::CChnDlg(QWidget* parent, const CHN_CONTEXT& context) : QWidget(parent), ctx_(context) {
  setAutoFillBackground(false);
  const auto& vars = *ctx_.variables;
  for (CHN_ENTRY& e : entries_) {
    e.kind = scope::CHN_VARIABLE;
    // The entries point into the caller's list and do not copy from it, so the list must outlive
    // the panel and must not move its elements meanwhile.
    e.variable = vars.size() > 1 ? &vars[1] : nullptr;
  }
  const QFont staticFont = win::MakeFont(CSingleton<ISysLanServices>::Instance()->GetCurLanguage() > 0 ? 14 : 13, 100,
                                         LanText(kDialogFontFace));
  for (int i = 0; i < kStatics; ++i) {
    statics_[i] = new QLabel(this);
    statics_[i]->setFont(staticFont);
    SetDlgCtrlID(statics_[i], IDC_STATIC_FIRST + i);
  }
  const int groupIds[3] = {20024, 20023, 20034};
  for (int i = 0; i < 3; ++i) {
    groups_[i] = new QGroupBox(this);
    SetDlgCtrlID(groups_[i], groupIds[i]);
    // A later sibling lies above an earlier one, so without this the group boxes would cover the
    // labels made just before them.
    groups_[i]->lower();
  }
  for (int ch = 0; ch < 4; ++ch) {
    channelCombo_[ch] = new QComboBox(this);
    SetDlgCtrlID(channelCombo_[ch], ch < 2 ? IDC_CHANNEL_CH1 + ch : 20008 + ch - 2);
    colourPicker_[ch] = new CColourPicker(this, kColourIds[ch]);
    autoButton_[ch] = new CIconButton(this, IDC_AUTO_CH1 + ch);
    upButton_[ch] = new CIconButton(this, IDC_UP_CH1 + ch);
    downButton_[ch] = new CIconButton(this, IDC_DOWN_CH1 + ch);
    autoButton_[ch]->setToolTip(LanText(449));
    upButton_[ch]->setToolTip(QStringLiteral("+"));
    downButton_[ch]->setToolTip(QStringLiteral("-"));
    showBox_[ch] = new QCheckBox(this);
    SetDlgCtrlID(showBox_[ch], 1114 + ch);
    ownScaleBox_[ch] = new QCheckBox(this);
    SetDlgCtrlID(ownScaleBox_[ch], 1118 + ch);
    scaleCombo_[ch] = new QComboBox(this);
    const int scaleIds[4] = {20005, 20007, 20010, 20011};
    SetDlgCtrlID(scaleCombo_[ch], scaleIds[ch]);
  }
  for (int i = 0; i < 2; ++i) {
    bitButton_[i] = new CZelkButton(this, i == 0 ? IDC_BIT_CH3 : IDC_BIT_CH4, "Bit");
    ApplyOscButtonStyle(bitButton_[i]);
  }
  for (int i = 0; i < 3; ++i) {
    presetButton_[i] = new CZelkButton(this, IDC_PRESET0 + i, LanText(445 + i));
    ApplyOscButtonStyle(presetButton_[i]);
  }
  layoutCombo_ = new QComboBox(this);
  SetDlgCtrlID(layoutCombo_, IDC_LAYOUT);
  QFont layoutFont(QStringLiteral("Arial"));
  layoutFont.setPointSize(kLayoutFontPoints);
  layoutCombo_->setFont(layoutFont);
  coefEdit_ = new QLineEdit(this);
  coefEdit_->setValidator(new QIntValidator(0, 999, coefEdit_));
  SetDlgCtrlID(coefEdit_, IDC_SAMP_COEF);
  timeCombo_ = new QComboBox(this);
  SetDlgCtrlID(timeCombo_, IDC_TIME_WINDOW);

  CreateCurves();
  // These lengths stand when there is no created graph to supply its own.
  for (int& w : windowLengths_) w = 1000;
  if (ctx_.graph && ctx_.graph->IsCreated()) ctx_.graph->GetSampNumbArray(windowLengths_);
  LoadSettings();
  // resizeEvent does nothing until this is set, so LayoutControls cannot run on controls that do
  // not exist yet.
  initialised_ = true;
  InitControls();

  // The signals are connected after InitControls, so ticking the boxes there does not run these
  // handlers. activated fires on a user's choice and not on setCurrentIndex; code that changes a
  // box itself therefore has to call OnChannelChanged or ApplyDataFormat afterwards.
  for (int ch = 0; ch < 4; ++ch) {
    connect(channelCombo_[ch], QOverload<int>::of(&QComboBox::activated), this, [this, ch] { OnChannelChanged(ch); });
    connect(showBox_[ch], &QCheckBox::toggled, this, [this, ch](bool on) {
      if (entries_[ch].curve) entries_[ch].curve->Show(on);
      ctx_.graph->UpdateWnd();
    });
    connect(ownScaleBox_[ch], &QCheckBox::toggled, this, [this, ch](bool on) {
      if (entries_[ch].curve) entries_[ch].curve->SetShowYScale(on);
      ctx_.graph->UpdateWnd();
    });
    connect(scaleCombo_[ch], QOverload<int>::of(&QComboBox::activated), this,
            [this, ch] { ctx_.graph->SetYRange(ch, scaleCombo_[ch]->currentText().toFloat()); });
  }
  connect(layoutCombo_, QOverload<int>::of(&QComboBox::activated), this, [this] { ApplyDataFormat(); });
  connect(timeCombo_, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
    if (index < 0 || index >= kWindowLengths) return;
    settings_.sampNumbId = index;
    ctx_.graph->SetXSampNumb(windowLengths_[index]);
  });
}

// Saving reads the boxes and the curves. The child widgets still exist here, as QWidget deletes
// them later, but the curves have to be alive too when the panel goes.
CChnDlg::~CChnDlg() { SaveSettings(); }

// Makes the four channel curves, then 16 bit curves for each of channels 2 and 3, then a compare
// curve for each channel. The first failure shows a message and ends the work, so later entries
// may have no curve; that is why other methods test the pointers before use.
void CChnDlg::CreateCurves() {
  CWaveViewAPI* g = ctx_.graph;
  if (!g || !g->IsCreated()) return;
  auto make = [g](const QString& label) {
    QString name = QStringLiteral("---");
    CCurveBase* c = g->CreateNewCurve(name, 0);
    if (c) c->SetLabel(label);
    return c;
  };
  for (int ch = 0; ch < 4; ++ch) {
    CCurveBase* c = make(QString::asprintf("CH%d", ch + 1));
    if (!c) {
      ShowOscMessageLan(kTextNoChannelCurve, OSC_MSG_WARNING);
      return;
    }
    c->SetColor(scope::kDefaultChannelColors[ch]);
    c->Show(TRUE);
    c->SetDrawMode(0);
    entries_[ch].curve = c;
  }
  for (int ch = 2; ch < 4; ++ch) {
    for (int b = 0; b < 16; ++b) {
      CCurveBase* c = make(QString::asprintf("CH%d_BIT%d", ch + 1, b + 1));
      if (!c) {
        ShowOscMessageLan(kTextNoChannelCurve, OSC_MSG_WARNING);
        return;
      }
      c->SetColor(ch == 2 ? kCh3BitColors[b] : kCh4BitColors[b]);
      c->Show(FALSE);
      c->SetShowValue(FALSE);
      c->SetShowLegend(2);
      c->SetDrawMode(1);
      entries_[ch].bits[b] = c;
    }
  }
  for (int ch = 0; ch < 4; ++ch) {
    CCurveBase* cmp = g->CreateCmpCurve(ch);
    if (!cmp) {
      ShowOscMessageLan(kTextNoCmpCurve, OSC_MSG_WARNING);
      return;
    }
    cmp->SetShowLegend(2);
  }
  // All four channel curves exist at this point, because a failed one would have returned above.
  for (CHN_ENTRY& e : entries_) e.curve->ShowCmpCurve(FALSE);
}

void CChnDlg::LoadSettings() {
  settings_ = scope::LoadScopeSettings(ctx_.settingsFolder);
  // A stored coefficient wins; the link is asked for a default only when none was stored.
  if (!settings_.sampCoefStored) settings_.sampCoef = LinkSampCoef();
  for (int ch = 0; ch < 4; ++ch) {
    const SCOPE_CHANNEL_SETTINGS& s = settings_.channels[ch];
    colourPicker_[ch]->SetColour(s.color);
    if (CCurveBase* c = entries_[ch].curve) {
      c->SetColor(s.color);
      // The view range and the range are set to the same limits, as in StackBitCurves and
      // ShiftChannel.
      c->SetViewRange(s.maxValue, s.minValue);
      c->SetRange(s.maxValue, s.minValue);
    }
  }
  // The coefficient must be in the edit field before FillTimeWindows runs, because GetSampCoef
  // reads it back from there and overwrites the setting. FillTimeWindows can also renew
  // basePeriodUs_ from the device, which the interval below uses.
  SetSampCoef(settings_.sampCoef);
  FillTimeWindows();
  if (ctx_.graph && ctx_.graph->IsCreated()) {
    // The base period is in microseconds and the interval in milliseconds: a coefficient of 8 with
    // 125 us gives 1 ms.
    ctx_.graph->SetSampInterval(static_cast<float>(settings_.sampCoef * basePeriodUs_ / 1000.0));
    ctx_.graph->SetXSampNumb(windowLengths_[settings_.sampNumbId]);
  }
}

void CChnDlg::SaveSettings() {
  // An empty folder name means that nothing is saved.
  if (ctx_.settingsFolder.isEmpty()) return;
  for (int ch = 0; ch < 4; ++ch) {
    SCOPE_CHANNEL_SETTINGS& s = settings_.channels[ch];
    // The choice is kept as a position in the box, not as an id, so it names the same channel only
    // while the variable list keeps its order. With nothing selected it is -1.
    s.chnSel = channelCombo_[ch]->currentIndex();
    if (CCurveBase* c = entries_[ch].curve) {
      s.color = c->GetColor(true);
      const CURVE_RANGE r = c->GetViewRange();
      s.maxValue = r.max;
      s.minValue = r.min;
    }
  }
  scope::SaveChannelSettings(ctx_.settingsFolder, settings_);
}

void CChnDlg::InitControls() {
  statics_[ST_ID]->setText(QStringLiteral("ID"));
  for (int i = ST_CHANNEL; i < ST_ROW1; ++i) statics_[i]->setText(LanText(kStaticTexts[i]));
  for (int ch = 0; ch < 4; ++ch) statics_[ST_ROW1 + ch]->setText(QString::number(ch + 1));
  statics_[ST_COEF]->setText(LanText(kTextCoef) + ":");
  statics_[ST_WINDOW]->setText(LanText(kTextWindow) + ":");
  statics_[ST_MS]->setText(QStringLiteral("ms"));
  for (int ch = 0; ch < 4; ++ch) {
    autoButton_[ch]->SetIconFiles(GetOscIconPath(kPictureAuto), GetOscIconPath(kPictureAuto + 1));
    upButton_[ch]->SetIconFiles(GetOscIconPath(kPictureUp), GetOscIconPath(kPictureUp + 1));
    downButton_[ch]->SetIconFiles(GetOscIconPath(kPictureDown), GetOscIconPath(kPictureDown + 1));
  }
  for (int ch = 0; ch < 4; ++ch) {
    showBox_[ch]->setChecked(true);
    ownScaleBox_[ch]->setChecked(true);
  }
  SetBasePeriod(125.0f);
  for (int l = 0; l < scope::kLayoutCount; ++l) layoutCombo_->addItem(QString::fromLatin1(scope::LayoutText(l)));
  layoutCombo_->setCurrentIndex(0);
  const auto& vars = *ctx_.variables;
  for (std::size_t i = 0; i < vars.size(); ++i) {
    for (int ch = 0; ch < 4; ++ch) {
      // Channels 0 and 1 cannot show bits, so entries 1 and 2, the digital inputs and outputs, are
      // left out of their boxes. From there on a box position lies two behind the variable list;
      // OnChannelChanged adds the two again.
      if (ch < 2 && (i == 1 || i == 2)) continue;
      channelCombo_[ch]->addItem(vars[i].name);
    }
  }
  // Bit channels follow the variables in the boxes of channels 2 and 3, so bit channel b sits at
  // position vars.size() + b. OnChannelChanged relies on this order.
  if (ctx_.bitChannels) {
    for (const tagBitChannel& b : *ctx_.bitChannels) {
      channelCombo_[2]->addItem(b.name);
      channelCombo_[3]->addItem(b.name);
    }
  }
  QStringList grid;
  if (ctx_.graph && ctx_.graph->IsCreated()) ctx_.graph->GetGridArray(grid, 0);
  for (int ch = 0; ch < 4; ++ch) {
    AdjustComboDropWidth(channelCombo_[ch]);
    const int sel = settings_.channels[ch].chnSel;
    // A stored position may lie beyond a list that has become shorter. Then nothing is selected,
    // and OnChannelChanged returns without touching the entry.
    if (sel >= 0 && sel < channelCombo_[ch]->count()) channelCombo_[ch]->setCurrentIndex(sel);
    else channelCombo_[ch]->setCurrentIndex(-1);
    scaleCombo_[ch]->addItems(grid);
  }
  for (QComboBox* combo : {layoutCombo_, timeCombo_}) AdjustComboDropWidth(combo);
  // The layout comes first, so that channels it does not carry are set back to position 0 before
  // the loop below reads the boxes into the entries.
  ApplyDataFormat();
  for (int ch = 0; ch < 4; ++ch) {
    OnChannelChanged(ch);
    AdjustComboDropWidth(scaleCombo_[ch]);
    SyncScaleCombo(ch);
  }
}

// ---- channels ---------------------------------------------------------------------------------

void CChnDlg::OnChannelChanged(int channel) {
  // Turns a box position into the channel's entry, then updates the curves and the row. A box
  // without a selection leaves everything as it is.
  const int index = channelCombo_[channel]->currentIndex();
  if (index < 0) return;
  const auto& vars = *ctx_.variables;
  CHN_ENTRY& e = entries_[channel];
  // Cleared first, so that a channel that leaves a bit channel does not keep its id and names.
  e.bitChannel = nullptr;
  if (channel < 2) {
    // Makes up for the two entries missing from these boxes: position 0 stays 0, position 1
    // becomes variable 3.
    const std::size_t entry = index == 0 ? 0 : static_cast<std::size_t>(index) + 2;
    e.kind = index == 0 ? scope::CHN_NONE : scope::CHN_VARIABLE;
    e.variable = entry < vars.size() ? &vars[entry] : nullptr;
    if (channel == 0 && index == 0 && e.curve) e.curve->Show(FALSE);
  } else if (index >= static_cast<int>(vars.size())) {
    e.kind = scope::CHN_BITS;
    // Positions past the variables are bit channels: with 40 variables, position 41 is bit channel
    // 1.
    const std::size_t b = static_cast<std::size_t>(index) - vars.size();
    e.bitChannel = ctx_.bitChannels && b < ctx_.bitChannels->size() ? &(*ctx_.bitChannels)[b] : nullptr;
  } else {
    // These boxes hold the whole variable list, so the position is also the index. The first three
    // entries must stay none, inputs and outputs, in that order.
    e.kind = index == 0   ? scope::CHN_NONE
             : index == 1 ? scope::CHN_DI
             : index == 2 ? scope::CHN_DO
                          : scope::CHN_VARIABLE;
    e.variable = &vars[static_cast<std::size_t>(index)];
  }
  ApplyChannelDisplay(channel);
  EnableChannelRow(channel);
}

// Shows what the entry asks for. A variable uses the channel's own curve, subject to the show and
// own scale boxes; a bit source hides that curve and shows the selected bit curves in its place.
void CChnDlg::ApplyChannelDisplay(int channel) {
  CHN_ENTRY& e = entries_[channel];
  if (!e.curve) return;
  if (channel < 2) {
    if (e.kind == scope::CHN_NONE) {
      e.curve->Show(FALSE);
      e.curve->SetShowYScale(FALSE);
    } else {
      e.curve->Show(showBox_[channel]->isChecked());
      e.curve->SetShowYScale(ownScaleBox_[channel]->isChecked());
    }
  } else if (e.kind == scope::CHN_NONE || e.kind == scope::CHN_VARIABLE) {
    e.curve->Show(e.kind == scope::CHN_VARIABLE && showBox_[channel]->isChecked());
    // Hides the bit curves that an earlier choice of inputs, outputs or a bit channel may have
    // left on view.
    ShowSelectedBits(channel, true);
    e.curve->SetShowYScale(e.kind == scope::CHN_VARIABLE && ownScaleBox_[channel]->isChecked());
    if (e.kind == scope::CHN_VARIABLE) e.curve->SetShowValue(TRUE);
    e.curve->SetShowLegend(1);
  } else {
    e.curve->Show(FALSE);
    ShowSelectedBits(channel);
    e.curve->SetShowYScale(FALSE);
    // The lanes are shared by channels 2 and 3, so a change in one can move the bits of the other.
    StackBitCurves();
    e.curve->SetShowValue(FALSE);
    e.curve->SetShowLegend(2);
  }
  ctx_.graph->UpdateWnd();
}

void CChnDlg::EnableRowControls(int channel, bool enable) {
  colourPicker_[channel]->setEnabled(enable);
  showBox_[channel]->setEnabled(enable);
  ownScaleBox_[channel]->setEnabled(enable);
  autoButton_[channel]->setEnabled(enable);
  upButton_[channel]->setEnabled(enable);
  downButton_[channel]->setEnabled(enable);
  scaleCombo_[channel]->setEnabled(enable);
}

// The colour, scale and range controls act on the channel's own curve, so they are enabled for a
// variable and disabled for bits or none. The Bit button works the other way round.
void CChnDlg::EnableChannelRow(int channel) {
  const bool variable =
      channel < 2 ? channelCombo_[channel]->currentIndex() != 0 : entries_[channel].kind == scope::CHN_VARIABLE;
  EnableRowControls(channel, variable);
  if (channel >= 2) {
    const int kind = entries_[channel].kind;
    bitButton_[channel - 2]->setEnabled(kind >= scope::CHN_DI && kind <= scope::CHN_BITS);
  }
}

bool CChnDlg::IsCarried(int channel) const { return scope::LayoutCarries(layoutCombo_->currentIndex(), channel); }

// Fits the channels to the chosen layout: one that it does not carry is set back to position 0 and
// locked, the others are unlocked and redrawn.
void CChnDlg::ApplyDataFormat() {
  for (int ch = 0; ch < 4; ++ch) {
    const bool carried = IsCarried(ch);
    if (!carried && channelCombo_[ch]->currentIndex() != 0) {
      channelCombo_[ch]->setCurrentIndex(0);
      OnChannelChanged(ch);
    }
    channelCombo_[ch]->setEnabled(carried);
    // Read after the reset above, because OnChannelChanged may just have changed it.
    const int kind = entries_[ch].kind;
    if (kind == scope::CHN_VARIABLE) EnableRowControls(ch, carried);
    if (ch >= 2 && kind >= scope::CHN_DI) bitButton_[ch - 2]->setEnabled(carried);
    if (carried && kind != scope::CHN_NONE) ApplyChannelDisplay(ch);
  }
  ctx_.graph->UpdateWnd();
}

void CChnDlg::SetDataFormat(int code) {
  if (code < 0) return;
  // The remainder keeps the position inside the list for a code of any size. A code from
  // GetDataFormat with the continuous offset comes back to its own layout only if that offset is a
  // multiple of kLayoutCount.
  layoutCombo_->setCurrentIndex(code % scope::kLayoutCount);
  ApplyDataFormat();
}

int CChnDlg::GetDataFormat(bool triggered) const {
  const int index = layoutCombo_->currentIndex();
  if (index < 0) return -1;
  return triggered ? index : index + scope::kContinuousOffset;
}

// Writes the count to out[0] and the channel numbers after it, so out needs room for five values:
// channels 0 and 2 give 2, 0, 2. A channel counts when the layout carries it and its source has an
// id other than 0. The result is 1 when there is none, otherwise 0.
int CChnDlg::GetActiveChannels(int* out) const {
  int count = 0;
  for (int ch = 0; ch < 4; ++ch) {
    if (!IsCarried(ch)) continue;
    const CHN_ENTRY& e = entries_[ch];
    const int id =
        e.kind == scope::CHN_BITS ? (e.bitChannel ? e.bitChannel->id : 0) : (e.variable ? e.variable->id : 0);
    if (id == 0) continue;
    out[++count] = ch;
  }
  out[0] = count;
  return count == 0 ? 1 : 0;
}

// Hands the sampler a fresh description of each channel. The curve pointers are passed on, not the
// curves, so both sides work on the same objects. Without a variable the channel is unsigned with
// no decimals.
void CChnDlg::FillSamplerChannels(SCOPE_CHANNEL out[4]) const {
  for (int ch = 0; ch < 4; ++ch) {
    const CHN_ENTRY& e = entries_[ch];
    out[ch] = SCOPE_CHANNEL();
    out[ch].kind = e.kind;
    out[ch].isSigned = e.variable && e.variable->signedFlag != 0;
    out[ch].decimals = e.variable ? e.variable->decimals : 0;
    out[ch].curve = e.curve;
    for (int b = 0; b < 16; ++b) out[ch].bits[b] = e.bits[b];
  }
}

void CChnDlg::RefreshChannelNames() {
  for (int ch = 0; ch < 4; ++ch) {
    CHN_ENTRY& e = entries_[ch];
    if (ch >= 2 && e.kind >= scope::CHN_DI) {
      const int key = BitKey(ch);
      // Called for its side effect: a source seen for the first time gets its default mask here.
      FindBitSet(key);
      QStringList names;
      if (e.kind == scope::CHN_BITS && e.bitChannel) {
        for (const QString& n : e.bitChannel->bits) names << n;
      } else {
        names = e.kind == scope::CHN_DI ? DINames() : DONames();
      }
      // There are 16 bit curves for a channel, so names beyond that are ignored, and a shorter
      // list leaves the remaining curves with their old names.
      for (int b = 0; b < names.size() && b < 16; ++b) {
        if (e.bits[b]) e.bits[b]->SetName(names[b]);
      }
    } else if (e.curve && e.variable) {
      e.curve->SetName(e.variable->name);
    }
  }
}

// Builds a label such as "DI1:" for index 0, followed by the function assigned to that terminal.
// With a connection, each listed terminal costs one read from the device, so a full list of names
// can be slow.
QString CChnDlg::TerminalName(const std::vector<CFunCode*>* list, int index, const char* prefix) const {
  const QString head = QString::asprintf("%s%d:", prefix, index + 1);
  if (!ctx_.dataSrv) return head + " Demo data";
  // This text stays when the link is down, the list is too short, the read returns -1 or the value
  // text is empty.
  QString function = QStringLiteral("Unkonw");
  if (ctx_.dataSrv->GetConnectState() && list && index < static_cast<int>(list->size())) {
    CFunCode* code = (*list)[static_cast<std::size_t>(index)];
    if (code && ctx_.dataSrv->ReadFunCode(code, kTerminalReadMs, true) != -1) {
      const QString text = code->GetFunCodeValue(1);
      if (!text.isEmpty()) function = text;
    }
  }
  return head + function;
}

QStringList CChnDlg::DINames() const {
  QStringList names;
  for (int i = 0; i < scope::kDIBits; ++i) names << TerminalName(ctx_.diTerms, i, "DI");
  return names;
}

QStringList CChnDlg::DONames() const {
  QStringList names;
  for (int i = 0; i < scope::kDOBits; ++i) names << TerminalName(ctx_.doTerms, i, "DO");
  return names;
}

// The mask belongs to the source and not to the channel: if channels 2 and 3 both show the digital
// inputs, they use one selection.
int CChnDlg::BitKey(int channel) const {
  const CHN_ENTRY& e = entries_[channel];
  if (e.kind == scope::CHN_DI) return kDIKey;
  if (e.kind == scope::CHN_DO) return kDOKey;
  return e.bitChannel ? e.bitChannel->id : 0;
}

// An id that is not in the map yet is added with mask 1, so a new source starts with bit 0 shown.
// That insertion is why the method cannot be const.
unsigned CChnDlg::FindBitSet(int id) {
  auto it = bitSets_.find(id);
  if (it == bitSets_.end()) it = bitSets_.emplace(id, 1u).first;
  return it->second;
}

void CChnDlg::SetBitSet(int id, unsigned mask) { bitSets_[id] = mask; }

void CChnDlg::ShowSelectedBits(int channel, bool hideAll) {
  CHN_ENTRY& e = entries_[channel];
  const int kind = e.kind;
  // With hideAll the map is not consulted, so hiding does not add a mask for the source.
  const unsigned mask = !hideAll && kind >= scope::CHN_DI ? FindBitSet(BitKey(channel)) : 0u;
  const int bits = scope::BitCount(kind);
  for (int b = 0; b < 16; ++b) {
    // All 16 curves are set, so those past the source's bit count are switched off. With mask 5,
    // bits 0 and 2 show.
    if (e.bits[b]) e.bits[b]->Show(!hideAll && b < bits && ((mask >> b) & 1u) != 0);
  }
}

// Spreads the selected bits of channels 2 and 3 over lanes by giving each curve its own Y range;
// the data stay 0 and 1. With ten lanes, lane 0 has the range -1 to 20 and lane 1 the range -3 to
// 18. Each is 21 units high, so lane 0 draws its levels 1 and 2 units above the bottom and lane 1
// at 3 and 4.
void CChnDlg::StackBitCurves() {
  std::vector<CCurveBase*> lanes;
  for (int ch = 2; ch < 4; ++ch) {
    const CHN_ENTRY& e = entries_[ch];
    if (e.kind < scope::CHN_DI) continue;
    const unsigned mask = FindBitSet(BitKey(ch));
    for (int b = 0; b < 16; ++b) {
      if (((mask >> b) & 1u) && e.bits[b]) lanes.push_back(e.bits[b]);
    }
  }
  // At least ten lanes are reckoned with, so a few bits keep a modest height and do not fill the
  // whole view.
  const int n = std::max(static_cast<int>(lanes.size()), kMinLanes);
  for (std::size_t k = 0; k < lanes.size(); ++k) {
    const float top = static_cast<float>(2 * n - 2 * static_cast<int>(k));
    const float bottom = static_cast<float>(-1 - 2 * static_cast<int>(k));
    lanes[k]->SetViewRange(top, bottom);
    lanes[k]->SetRange(top, bottom);
  }
}

// Opens the dialog that fits the bit source, with its present mask and names. Channels without a
// bit source are left alone.
void CChnDlg::EditChannelBits(int channel) {
  if (channel < 2) return;
  CHN_ENTRY& e = entries_[channel];
  if (e.kind < scope::CHN_DI) return;
  const int key = BitKey(channel);
  const unsigned mask = FindBitSet(key);
  std::unique_ptr<CBitSelectDlg> dlg;
  if (e.kind == scope::CHN_DI) dlg = std::make_unique<CDIDlg>(mask, DINames(), this);
  else if (e.kind == scope::CHN_DO) dlg = std::make_unique<CDODlg>(mask, DONames(), this);
  else {
    QStringList names;
    if (e.bitChannel) {
      for (const QString& n : e.bitChannel->bits) names << n;
    }
    dlg = std::make_unique<CBitDlg>(mask, names, this);
  }
  if (dlg->DoModal() == IDOK) {
    // Stored before the next two calls, which read the mask back through FindBitSet. Leaving the
    // dialog without OK skips all three.
    SetBitSet(key, dlg->Selection());
    ShowSelectedBits(channel);
    StackBitCurves();
  }
  ctx_.graph->UpdateWnd();
}

// ---- sampling values ---------------------------------------------------------------------------

int CChnDlg::GetSampCoef() {
  // The edit field is the source: settings_ takes over what the user typed when this is called,
  // not while typing.
  settings_.sampCoef = trigrule::TextToInt(coefEdit_->text());
  return settings_.sampCoef;
}

void CChnDlg::SetSampCoef(int coef) {
  settings_.sampCoef = coef;
  coefEdit_->setText(QString::number(coef));
}

void CChnDlg::SetBasePeriod(float us) {
  basePeriodUs_ = us;
  // The label stands to the right of the coefficient field, so together they read as a product,
  // such as 8 *125.0us.
  statics_[ST_BASE_PERIOD]->setText(QString::asprintf("*%.1fus", static_cast<double>(us)));
}

// Describes the register by hand and reads it without telling the user about a failure;
// ReadBaseFrequency adds the message.
bool CChnDlg::ReadBaseFrequencyQuietly(float* hz) const {
  CFunCode code;
  code.number = QStringLiteral("H32-09");
  code.width = 16;
  code.regAddr = kBaseFrequencyAddress;
  // A frequency of 0 counts as a failed read, because UpdateBasePeriod divides by the result.
  if (ctx_.dataSrv && ctx_.dataSrv->ReadFunCode(&code, kTerminalReadMs, true) != -1 && code.GetCurValue() != 0) {
    *hz = static_cast<float>(code.GetCurValue());
    return true;
  }
  return false;
}

bool CChnDlg::ReadBaseFrequency(float* hz) {
  if (ReadBaseFrequencyQuietly(hz)) return true;
  ShowOscMessageLan(kTextBaseFrequency, OSC_MSG_ERROR);
  return false;
}

// Works out a starting coefficient from the base frequency and the speed of the link. It runs
// while the panel is being built, and with no connection or a failed read it returns the default
// without a message.
int CChnDlg::LinkSampCoef() const {
  float hz = 0;
  if (!ctx_.dataSrv || !ctx_.dataSrv->GetConnectState() || !ReadBaseFrequencyQuietly(&hz)) {
    return scope::kDefaultSampCoef;
  }
  _Comm_Address_ address;
  ctx_.dataSrv->GetSysCommPara(address);
  return scope::LinkDefaultSampCoef(hz, scope::LinkEquivalentBaud(address), scope::kDefaultSampCoef);
}

bool CChnDlg::UpdateBasePeriod(float* ms) {
  float hz = 0;
  if (!ctx_.dataSrv || !ctx_.dataSrv->GetConnectState() || !ReadBaseFrequency(&hz)) return false;
  // 8000 Hz gives 125 us, which is passed back as 0.125 ms.
  SetBasePeriod(1000000.0f / hz);
  *ms = basePeriodUs_ / 1000.0f;
  return true;
}

// Gives the time between two samples. With a connection the base period is read from the device
// each time, and a failed read gives 0 and false. Without one the last known period is used, so
// the call succeeds. A coefficient of 4 and a base of 125 us make 0.5 ms.
bool CChnDlg::GetSampInterval(float* ms) {
  if (ctx_.dataSrv && ctx_.dataSrv->GetConnectState()) {
    float base = 0;
    if (!UpdateBasePeriod(&base)) {
      *ms = 0;
      return false;
    }
    *ms = static_cast<float>(GetSampCoef()) * base;
    return true;
  }
  *ms = static_cast<float>(GetSampCoef()) * basePeriodUs_ / 1000.0f;
  return true;
}

bool CChnDlg::FillTimeWindows() {
  float ms = 0;
  // Tested before the list is cleared, so a failure leaves the old entries in place.
  if (!GetSampInterval(&ms)) {
    MessageBoxLan(nullptr, kTextNoInterval, MB_OK);
    return false;
  }
  timeCombo_->clear();
  for (int i = 0; i < kWindowLengths; ++i) {
    // The length of a window is the interval times its number of samples: 0.5 ms and 1000 samples
    // give 500.000.
    timeCombo_->addItem(QString::asprintf("%0.3f", static_cast<double>(ms) * windowLengths_[i]));
  }
  // clear() lost the selection. Setting it from code does not emit activated, so the graph is not
  // told again.
  timeCombo_->setCurrentIndex(settings_.sampNumbId);
  return true;
}

// Locks the choices that decide what is sampled while sampling runs, and frees them afterwards.
void CChnDlg::EnableForSampling(bool sampling) {
  const int layout = layoutCombo_->currentIndex();
  for (int ch = 0; ch < 4; ++ch) {
    // Boxes of channels outside the layout are passed over, so they stay locked as ApplyDataFormat
    // left them.
    if (scope::LayoutCarries(layout, ch)) channelCombo_[ch]->setEnabled(!sampling);
  }
  layoutCombo_->setEnabled(!sampling);
  for (CZelkButton* b : presetButton_) b->setEnabled(!sampling);
  coefEdit_->setEnabled(!sampling);
  if (!sampling) {
    for (int ch = 2; ch < 4; ++ch) {
      if (scope::LayoutCarries(layout, ch) && entries_[ch].kind >= scope::CHN_DI) bitButton_[ch - 2]->setEnabled(true);
    }
  }
}

// The channels fitted depend on the layout: 0 takes in all four, 1 leaves out channel 1, 2 leaves
// out channels 1 and 3, and any other value leaves channel 0 alone.
void CChnDlg::AutoRangeChannels() {
  const int layout = layoutCombo_->currentIndex();
  auto range = [this](int ch) { AutoRangeChannel(ch); };
  const auto isVar = [this](int ch) { return entries_[ch].kind == scope::CHN_VARIABLE; };
  if (isVar(0)) range(0);
  if (layout == 0) {
    if (isVar(1)) range(1);
    range(2);
    range(3);
  } else if (layout == 1) {
    range(2);
    if (isVar(3)) range(3);
  } else if (layout == 2) {
    if (isVar(2)) range(2);
  }
}

// Rebuilds the list of trigger sources. The second field tells them apart: 0 for none, 1 to 4 for
// the variable of a channel, from 16 for inputs, from 32 for outputs, and the trigger's own id for
// the rest.
void CChnDlg::BuildTriggerSources(std::vector<TRIG_VAR>& list) {
  list.clear();
  list.push_back({LanText(kTextTriggerNone), 0, 0, 0, 0, 0.f});
  for (int ch = 0; ch < 4; ++ch) {
    const CHN_ENTRY& e = entries_[ch];
    if (!IsCarried(ch) || e.kind != scope::CHN_VARIABLE || !e.variable || e.variable->id == 0) continue;
    // A variable shown on two channels is listed once, under the lower channel number.
    const bool listed =
        std::any_of(list.begin(), list.end(), [&e](const TRIG_VAR& v) { return v.name == e.variable->name; });
    if (listed) continue;
    list.push_back({e.variable->name, ch + 1, 1, e.variable->minimum, e.variable->maximum, e.variable->scale});
  }
  const QStringList di = DINames();
  for (int i = 0; i < di.size(); ++i) list.push_back({di[i], 16 + i, 0, 0, 0, 0.f});
  const QStringList dos = DONames();
  for (int i = 0; i < dos.size(); ++i) list.push_back({dos[i], 32 + i, 0, 0, 0, 0.f});
  if (ctx_.triggers) {
    for (const tagTriger& t : *ctx_.triggers) list.push_back({t.name, t.id, 0, 0, 0, 0.f});
  }
}

int CChnDlg::GetTriggerDepth() const { return scope::CaptureDepth(layoutCombo_->currentIndex()); }

void CChnDlg::HideCompareCurves() {
  for (CHN_ENTRY& e : entries_) {
    if (e.curve) e.curve->ShowCmpCurve(FALSE);
  }
}

// Shows the compare curve of each channel whose variable has the name given for that channel. The
// old ones are hidden first, so a failure leaves none on view. One match is enough for success;
// the names are tested against the curve's own, which RefreshChannelNames sets.
bool CChnDlg::ShowCompareCurves(const QStringList& names) {
  HideCompareCurves();
  if (names.size() != 4) {
    ShowOscMessageLan(kTextNoNames, OSC_MSG_INFO);
    return false;
  }
  int matches = 0;
  for (int ch = 0; ch < 4; ++ch) {
    CHN_ENTRY& e = entries_[ch];
    if (e.kind == scope::CHN_VARIABLE && e.curve && e.curve->GetName() == names[ch]) {
      e.curve->ShowCmpCurve(TRUE);
      ++matches;
    }
  }
  if (matches == 0) {
    ShowOscMessageLan(kTextNoMatch, OSC_MSG_INFO);
    return false;
  }
  return true;
}

// Looks the id up among the variables and, for channels 2 and 3, among the bit channels as well.
bool CChnDlg::FindChannelName(int channel, int id, QString& name) const {
  if (channel > 3) return false;
  const auto& vars = *ctx_.variables;
  for (const tagChannelPar& v : vars) {
    if (v.id == id) {
      name = v.name;
      return true;
    }
  }
  if (channel >= 2 && ctx_.bitChannels) {
    for (const tagBitChannel& b : *ctx_.bitChannels) {
      if (b.id == id) {
        name = b.name;
        return true;
      }
    }
  }
  // An unknown id still fills in a name, that of the first variable, so callers must use the
  // result to tell a hit from this fallback. A channel above 3 leaves the name untouched.
  name = vars.empty() ? QString() : vars[0].name;
  return false;
}

void CChnDlg::SelectChannelByName(int channel, const QString& name) {
  const int index = SelectStringIndex(channelCombo_[channel], name);
  if (index < 0) return;
  channelCombo_[channel]->setCurrentIndex(index);
  OnChannelChanged(channel);
}

void CChnDlg::ApplyPreset(int preset) {
  if (preset < 0 || preset > 2) return;
  for (int ch = 0; ch < 4; ++ch) {
    // Used when the preset's id is not among the variables. If no entry of the box begins with
    // this text either, the box keeps its selection.
    QString name = QStringLiteral("NULL");
    for (const tagChannelPar& v : *ctx_.variables) {
      if (v.id == kPresetIds[preset][ch]) {
        name = v.name;
        break;
      }
    }
    const int index = SelectStringIndex(channelCombo_[ch], name);
    if (index >= 0) channelCombo_[ch]->setCurrentIndex(index);
  }
  // Runs for all four channels once the boxes are set, since setting them from code does not
  // report a choice.
  for (int ch = 0; ch < 4; ++ch) OnChannelChanged(ch);
}

// ---- messages and layout ----------------------------------------------------------------------

LRESULT CChnDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  // The message is not asked which picker sent it: ApplyColours reads all four again.
  if (msg == WM_COLOUR_PICKED) {
    ApplyColours();
    return 0;
  }
  if (msg != WM_ZELK_NOTIFY) return 0;
  const int id = static_cast<int>(wParam);
  // wParam carries the control's id, and its distance from the first id of a run gives the preset
  // or channel. The ids of each run must therefore stay consecutive and apart from the other runs.
  if (id >= IDC_PRESET0 && id < IDC_PRESET0 + 3) ApplyPreset(id - IDC_PRESET0);
  else if (id == IDC_BIT_CH3) EditChannelBits(2);
  else if (id == IDC_BIT_CH4) EditChannelBits(3);
  else if (id >= IDC_AUTO_CH1 && id < IDC_AUTO_CH1 + 4) AutoRangeChannel(id - IDC_AUTO_CH1);
  else if (id >= IDC_UP_CH1 && id < IDC_UP_CH1 + 4) ShiftChannel(id - IDC_UP_CH1, true);
  else if (id >= IDC_DOWN_CH1 && id < IDC_DOWN_CH1 + 4) ShiftChannel(id - IDC_DOWN_CH1, false);
  return 0;
}

CIconButton* CChnDlg::RowButton(int id) const {
  for (int ch = 0; ch < 4; ++ch) {
    for (CIconButton* b : {autoButton_[ch], upButton_[ch], downButton_[ch]}) {
      if (GetDlgCtrlID(b) == id) return b;
    }
  }
  return nullptr;
}

QWidget* CChnDlg::Static(int id) const {
  const int i = id - IDC_STATIC_FIRST;
  return i >= 0 && i < kStatics ? statics_[i] : nullptr;
}

// ---- a channel's Y axis -------------------------------------------------------------------------

void CChnDlg::SyncScaleCombo(int channel) {
  if (!ctx_.graph || !ctx_.graph->IsCreated()) return;
  int index = 0;
  // If the graph gives no index, or one outside the list, the box keeps its selection.
  if (ctx_.graph->GetYGridIndex(channel, index) != 0 && index >= 0 && index < scaleCombo_[channel]->count()) {
    scaleCombo_[channel]->setCurrentIndex(index);
  }
}

void CChnDlg::AutoRangeChannel(int channel) {
  ctx_.graph->AutoRange(channel);
  // The automatic range can change the scale per division, so the box is brought into line.
  SyncScaleCombo(channel);
}

// Fits a channel again only when its visible curve has left the view, so a curve that still fits
// keeps its scale. With a view from -10 to 10, extremes of -3 and 12 cause a new range, while -3
// and 9 do not.
void CChnDlg::KeepChannelsInView() {
  if (!ctx_.graph || !ctx_.graph->IsCreated()) return;
  bool changed = false;
  for (int ch = 0; ch < 4; ++ch) {
    const CHN_ENTRY& e = entries_[ch];
    if (!IsCarried(ch) || e.kind != scope::CHN_VARIABLE || !e.curve) continue;
    float max = 0, min = 0;
    if (!ctx_.graph->GetViewExtremes(ch, max, min)) continue;
    const CURVE_RANGE view = e.curve->GetViewRange();
    if (max <= view.max && min >= view.min) continue;
    AutoRangeChannel(ch);
    changed = true;
  }
  // One repaint serves all the channels that changed.
  if (changed) ctx_.graph->UpdateWnd();
}

void CChnDlg::ShiftChannel(int channel, bool up) {
  CCurveBase* c = entries_[channel].curve;
  if (!c) return;
  const float step = scaleCombo_[channel]->currentText().toFloat();
  const CURVE_RANGE r = c->GetViewRange();
  // To move the curve up, its range moves down. With a view of 0 to 100 and a step of 10 the range
  // becomes -10 to 90, and the value 50 rises from half the height to 60 percent. Scale text that
  // is not a number gives a step of 0.
  const float delta = up ? -step : step;
  c->SetViewRange(r.max + delta, r.min + delta);
  c->SetRange(r.max + delta, r.min + delta);
  ctx_.graph->UpdateWnd();
}

void CChnDlg::ApplyColours() {
  for (int ch = 0; ch < 4; ++ch) {
    if (entries_[ch].curve) entries_[ch].curve->SetColor(colourPicker_[ch]->Colour());
  }
  ctx_.graph->UpdateWnd();
}

void CChnDlg::resizeEvent(QResizeEvent*) {
  if (initialised_) LayoutControls();
}

void CChnDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The constructor turned the automatic background off, so the panel paints its own.
  p.fillRect(rect(), Qt::white);
}

void CChnDlg::keyPressEvent(QKeyEvent* e) {
  // The event stays accepted, so Enter and Escape do not travel on to a parent dialog, where they
  // could close it.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) return;
  QWidget::keyPressEvent(e);
}

int CChnDlg::ComboTextWidth(const QComboBox* combo) {
  // The widest item, the box's frame and its arrow.
  constexpr int kArrowAndFrame = 28;
  const QFontMetrics metrics(combo->font());
  int widest = 0;
  for (int i = 0; i < combo->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
  return widest + kArrowAndFrame;
}

void CChnDlg::LayoutControls() {
  constexpr int kNumberW = 15, kAutoW = 40, kShiftW = 20, kBitW = 28, kBoxW = 16;
  // The channel and scale boxes show their longest choices whole: the panel
  // takes more than its 800 pixels of the window when they need it.
  int needCombo = 0, needScale = 0;
  for (int ch = 0; ch < 4; ++ch) {
    // Channels 2 and 3 share the column with their Bit button and a gap, which is added to the
    // need of the text.
    needCombo = std::max(needCombo, ComboTextWidth(channelCombo_[ch]) + (ch >= 2 ? kBitW + 4 : 0));
    needScale = std::max(needScale, ComboTextWidth(scaleCombo_[ch]));
  }
  const QFontMetrics titles(statics_[ST_COLOUR]->font());
  const auto titleWidth = [&](int st, int least) {
    return std::max(least, titles.horizontalAdvance(statics_[st]->text()) + 2);
  };
  const int colourW = titleWidth(ST_COLOUR, 20);
  const int showW = titleWidth(ST_SHOW, kBoxW);
  const int ownW = titleWidth(ST_OWN_SCALE, kBoxW);
  int w = std::min(width(), 800);
  double s = 0;
  int g = 0, G = 0, rest = 0, right = 0, left = 0, middle = 0, fixed = 0;
  // Widens the panel until both kinds of box fit or the window is used up. It takes several passes
  // because the side groups grow with the width and take part of the gain. At 800 pixels g is 4, G
  // is 8 and rest is 768; the right group gets 149 and the left at least 106.
  for (;;) {
    s = w / 800.0;
    g = static_cast<int>(4 * s);
    G = static_cast<int>(8 * s);
    rest = w - 4 * G;
    right = rest * 14 / 72;
    // The layout box shows its longest text whole ("CH1:16 CH2:16 CH3:16 CH4:16"):
    // the left group widens for it, the channel table gives the room.
    left = std::max(rest * 10 / 72, ComboTextWidth(layoutCombo_) + 2 * g);
    middle = rest - left - right;
    fixed = kNumberW + colourW + showW + ownW + kAutoW + 2 * kShiftW + 10 * g;
    const int missing = needCombo + needScale - (middle - fixed);
    // In a window of 800 pixels or less the first pass ends here, even if the boxes lack room.
    if (missing <= 0 || w >= width()) break;
    w = std::min(width(), w + missing + 8);
  }
  const int h = height();
  const int x0 = G;
  const int x1 = x0 + left + G;
  const int x2 = x1 + middle + G;
  groups_[0]->setGeometry(x0, 1, left, h - 2);
  groups_[1]->setGeometry(x1, 1, middle, h - 2);
  groups_[2]->setGeometry(x2, 1, right, h - 2);

  // The layout and the presets.
  const int lw = left - 2 * g;
  layoutCombo_->setGeometry(x0 + g, h - 127, lw, 22);  // its list drops below
  // Counted from the bottom edge: the buttons start 103, 69 and 35 pixels above it, and the last
  // ends 5 above.
  for (int i = 0; i < 3; ++i) presetButton_[i]->setGeometry(x0 + g, h - 103 + 34 * i, lw, 30);

  // The channel table: number, channel (+ Bit), colour, show, own scale,
  // auto, scale per division, up, down. The narrow columns are as wide as
  // their titles, so the titles stay whole.
  constexpr int kHeaderY = 15, kFirstRowY = 35, kRowStep = 25, kRowH = 20;
  const int shared = std::max(0, middle - fixed);
  int comboW = shared * 2 / 3;
  // std::clamp needs a lower limit no higher than the upper one, which the test ensures. With 300
  // pixels shared and needs of 150 and 120, two thirds would be 200; the limit of 180 leaves the
  // scale box its 120. When room is short, the plain split of two to one stays.
  if (shared >= needCombo + needScale) comboW = std::clamp(comboW, needCombo, shared - needScale);
  const int scaleW = shared - comboW;
  int x = x1 + g;
  const int xNumber = x;
  // x runs from left to right, each step adding the width of the column before and a gap, so the
  // order of these lines is the order of the columns.
  const int xCombo = (x += kNumberW + g);
  const int xColour = (x += comboW + g);
  const int xShow = (x += colourW + g);
  const int xOwn = (x += showW + g);
  const int xAuto = (x += ownW + g);
  const int xScale = (x += kAutoW + g);
  const int xUp = (x += scaleW + g);
  const int xDown = x + kShiftW + g;
  statics_[ST_ID]->setGeometry(xNumber, kHeaderY, kNumberW + g, 16);
  statics_[ST_CHANNEL]->setGeometry(xCombo, kHeaderY, comboW, 16);
  statics_[ST_COLOUR]->setGeometry(xColour, kHeaderY, colourW, 16);
  statics_[ST_SHOW]->setGeometry(xShow, kHeaderY, showW, 16);
  statics_[ST_OWN_SCALE]->setGeometry(xOwn, kHeaderY, ownW, 16);
  statics_[ST_AUTO]->setGeometry(xAuto, kHeaderY, 2 * kAutoW, 16);
  for (int ch = 0; ch < 4; ++ch) {
    const int y = kFirstRowY + kRowStep * ch;
    statics_[ST_ROW1 + ch]->setGeometry(xNumber, y + 2, kNumberW, 16);
    // The Bit button takes its room from the channel box, so the colour column lines up in all
    // four rows.
    const int cw = ch >= 2 ? comboW - (g + kBitW) : comboW;
    channelCombo_[ch]->setGeometry(xCombo, y, std::max(0, cw), kRowH);
    if (ch >= 2) bitButton_[ch - 2]->setGeometry(xCombo + cw + g, y, kBitW, kRowH);
    colourPicker_[ch]->setGeometry(xColour + (colourW - 20) / 2, y, 20, kRowH);
    showBox_[ch]->setGeometry(xShow + (showW - kBoxW) / 2, y + 2, kBoxW, kBoxW);
    ownScaleBox_[ch]->setGeometry(xOwn + (ownW - kBoxW) / 2, y + 2, kBoxW, kBoxW);
    autoButton_[ch]->setGeometry(xAuto, y, kAutoW, kRowH);
    scaleCombo_[ch]->setGeometry(xScale, y, scaleW, kRowH);
    upButton_[ch]->setGeometry(xUp, y, kShiftW, kRowH);
    downButton_[ch]->setGeometry(xDown, y, kShiftW, kRowH);
  }

  // The sampling settings.
  const int sx = x2 + g;
  const int sw = right - 2 * g;
  const int editW = static_cast<int>(54 * s);
  // Wide enough for the longest time, but not wider than the group.
  const int timeW = std::min(std::max(static_cast<int>(90 * s), ComboTextWidth(timeCombo_)), sw);
  statics_[ST_COEF]->setGeometry(sx, 40, sw, 18);
  coefEdit_->setGeometry(sx, 61, editW, 20);
  statics_[ST_BASE_PERIOD]->setGeometry(sx + editW + g, 61, std::max(0, sw - editW - g), 20);
  statics_[ST_WINDOW]->setGeometry(sx, 90, sw, 18);
  timeCombo_->setGeometry(sx, 111, timeW, 20);
  statics_[ST_MS]->setGeometry(sx + timeW + g, 111, std::max(0, sw - timeW - g), 20);
  update();
}

/*
 * Runs the oscilloscope's tool bar and moves waveforms between the screen and files. Button clicks
 * arrive in OnMessage and go to RunCommand, which switches graph modes, opens dialogs or calls the
 * file methods. Saving gathers pointers to the curve data plus sampling, trigger and parameter
 * records into a WAVE_DATA for the writer. Opening and comparing read into separate buffers first
 * and touch the curves only after the file has passed its checks. Automatic saving has two steps:
 * PrepareAutoSave takes the records, then SaveSnapshot joins a copy of them with the sampled
 * columns.
 */
#include "scopeaxis/paramdlg.h"

#include <QFileDialog>
#include <QPainter>
#include <algorithm>

#include "linkhub/datasrvbase.h"
#include "log/log.h"
#include "paramcatalog/funcodeinterface.h"
#include "scopeaxis/chndlg.h"
#include "scopeaxis/oscdialogs.h"
#include "scopeaxis/scopeaxiswnd.h"
#include "scopeaxis/scopedecode.h"
#include "scopeaxis/scopesettings.h"
#include "scopebase/scopesupport.h"
#include "scopebase/wavefile.h"
#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

// The index is the button's offset from IDC_OPEN, as in kPictures. The two zeros mark buttons
// whose tip the constructor picks separately: text 56000 for index 12 and "FFT" for index 13.
constexpr int kToolTips[CParamDlg::kToolButtons] = {430, 431, 432, 433, 434, 435, 436, 437, 482, 483, 438, 484, 0, 0};
// Picture index (normal; the selected one follows) of each tool button.
constexpr int kPictures[CParamDlg::kToolButtons] = {0, 2, 4, 6, 8, 10, 14, 16, 24, 26, 12, 28, 30, 32};
// Parameters offered in the read and write dialog. Numbers the device's set does not know are
// dropped by the constructor, so scopeCodes_ holds no null.
constexpr const char* kScopeCodes[] = {"H05-06", "H07-03", "H07-05", "H08-00", "H08-01", "H08-02",
                                       "H08-03", "H08-04", "H08-05", "H08-15", "H08-19", "H08-21"};
// Parameters stored along with a saved waveform and put back when such a file is opened.
constexpr const char* kSavedCodes[] = {"H00-00", "H00-02", "H01-00", "H01-01", "H02-02", "H05-04", "H05-06", "H05-07",
                                       "H05-09", "H05-11", "H05-13", "H05-19", "H06-05", "H06-06", "H06-11", "H07-05",
                                       "H08-00", "H08-01", "H08-02", "H08-03", "H08-04", "H08-05", "H08-08", "H08-09",
                                       "H08-10", "H08-15", "H08-18", "H08-19", "H08-20", "H08-21", "H08-22", "H08-24"};
// Size and order of the trigger records are shared by FillWaveRecords and ApplyTrigParams, and
// OpenWaveFile refuses a file with another count. A change has to be made in all of them together.
constexpr int kTrigParams = 8;
constexpr int kTextSettingsShown = 389;
constexpr int kTextSettingsHidden = 390;

int BitsOf(int kind) { return scope::BitCount(kind); }

}  // namespace

CParamDlg::CParamDlg(CScopeAxisWnd* wnd) : QWidget(wnd), wnd_(wnd) {
  for (int i = 0; i < kToolButtons; ++i) {
    tools_[i] = new CIconButton(this, IDC_OPEN + i);
    tools_[i]->setToolTip(kToolTips[i] ? LanText(kToolTips[i]) : i == 12 ? LanText(56000) : "FFT");
    tools_[i]->SetIconFiles(GetOscIconPath(kPictures[i]), GetOscIconPath(kPictures[i] + 1));
  }
  panels_ = new CZelkButton(this, IDC_PANELS, LanText(kTextSettingsShown));
  ApplyOscButtonStyle(panels_);
  // LayoutControls does nothing until this is set, so a layout request cannot reach button
  // pointers that are not filled in yet.
  created_ = true;
  const SCOPE_SETTINGS s = scope::LoadScopeSettings(wnd_->Device().dataFolder);
  autoRange_ = s.autoRange;
  discretePoint_ = s.discretePoint;
  wnd_->Graph()->SetTipStyle(discretePoint_);
  if (CFunCodeInterface* set = wnd_->Device().funCodes) {
    for (const char* number : kScopeCodes) {
      if (CFunCode* code = set->GetFunCodePtrByNum(number)) scopeCodes_.push_back(code);
    }
  }
}

// Reads the folder through wnd_, so this widget has to be destroyed while the window's device data
// still exists.
CParamDlg::~CParamDlg() { scope::SaveDisplaySettings(wnd_->Device().dataFolder, autoRange_, discretePoint_); }

// Relies on the tool button ids running without gaps from IDC_OPEN. Other ids give null, which
// Look ignores.
CIconButton* CParamDlg::ToolButton(int id) const {
  return id >= IDC_OPEN && id < IDC_OPEN + kToolButtons ? tools_[id - IDC_OPEN] : nullptr;
}

// Changes the picture only. The graph mode is switched separately, so callers have to keep the two
// in step.
void CParamDlg::Look(int id, bool pressed) {
  if (CIconButton* b = ToolButton(id)) b->SetPressedLook(pressed);
}

// RunCommand sets the pressed look of the cursor button but does not clear it; this call does, and
// it leaves the graph's cursor alone.
void CParamDlg::ResetCursorButton() { Look(IDC_CURSOR, false); }

// The start of sampling switches tip, marks and points off. The end only enables the three buttons
// again; it does not bring those displays back.
void CParamDlg::EnableForSampling(bool sampling) {
  for (int id : {IDC_OPEN, IDC_COMPARE, IDC_POINT}) ToolButton(id)->setEnabled(!sampling);
  if (!sampling) return;
  CWaveViewAPI* g = wnd_->Graph();
  g->ShowTip(0);
  g->ShowMark(0);
  g->ShowPoint(0);
  for (int id : {IDC_TIP, IDC_MARK, IDC_POINT}) Look(id, false);
}

// Drag zoom, move and FFT exclude each other: switching one on switches off whichever of the
// others is active, in the graph and on its button. Switching one off leaves the others alone. Tip
// and cursor exclude each other in the graph in the same way.
void CParamDlg::RunCommand(int id) {
  CWaveViewAPI* g = wnd_->Graph();
  switch (id) {
    case IDC_OPEN: {
      const QString path =
          QFileDialog::getOpenFileName(this, LanText(439), wnd_->WaveFolder(), "CSV Files(*.csv);;All Files(*.*)");
      if (!path.isEmpty()) OpenWaveFile(path);
      break;
    }
    case IDC_SAVE: {
      const QString path =
          askSavePath ? askSavePath()
                      : QFileDialog::getSaveFileName(this, LanText(253), wnd_->WaveFolder(), "CSV Files(*.csv)");
      if (!path.isEmpty()) SaveWaveFile(WavePathFor(path));
      break;
    }
    case IDC_BITMAP: {
      const QString path = QFileDialog::getSaveFileName(this, LanText(253), wnd_->WaveFolder(), "BMP Files(*.bmp)");
      // A cancelled dialog returns an empty path, which fails this test too, so no separate check
      // is needed.
      if (path.endsWith(".bmp", Qt::CaseInsensitive)) g->SaveAsBmpFile(path);
      break;
    }
    case IDC_ZOOM: {
      const bool on = !g->IsDragZoomEnable();
      g->SetDragZoom(on ? 1 : 0);
      Look(IDC_ZOOM, on);
      if (on && g->IsMoveEnable()) {
        g->SetMoveType(0);
        Look(IDC_MOVE, false);
      }
      if (on && g->IsFFTEnable()) {
        g->SetFFT(0);
        Look(IDC_FFT, false);
      }
      break;
    }
    case IDC_MOVE:
      if (g->IsMoveEnable()) {
        g->SetMoveType(0);
        Look(IDC_MOVE, false);
      } else {
        g->SetMoveType(1);
        Look(IDC_MOVE, true);
        if (g->IsDragZoomEnable()) {
          g->SetDragZoom(0);
          Look(IDC_ZOOM, false);
        }
        if (g->IsFFTEnable()) {
          g->SetFFT(0);
          Look(IDC_FFT, false);
        }
      }
      break;
    case IDC_FFT: {
      const bool on = !g->IsFFTEnable();
      g->SetFFT(on ? 1 : 0);
      Look(IDC_FFT, on);
      if (on && g->IsMoveEnable()) {
        g->SetMoveType(0);
        Look(IDC_MOVE, false);
      }
      if (on && g->IsDragZoomEnable()) {
        g->SetDragZoom(0);
        Look(IDC_ZOOM, false);
      }
      break;
    }
    case IDC_TIP: {
      const bool on = !g->IsShowTip();
      g->ShowTip(on ? 1 : 0);
      Look(IDC_TIP, on);
      if (on && g->IsShowCursor()) g->ShowCursor(0);
      break;
    }
    case IDC_MARK:
      g->ShowMark(g->IsShowMark() ? 0 : 1);
      // The look is taken from the graph after the call, so the button shows the state the graph
      // really has.
      Look(IDC_MARK, g->IsShowMark() != 0);
      break;
    case IDC_POINT:
      g->ShowPoint(g->IsShowPoint() ? 0 : 1);
      Look(IDC_POINT, g->IsShowPoint() != 0);
      break;
    case IDC_CURSOR:
      // This command only switches the cursor on; a click while it is shown changes nothing.
      if (!g->IsShowCursor()) {
        g->ShowCursor(1);
        Look(IDC_CURSOR, true);
        if (g->IsShowTip()) {
          g->ShowTip(0);
          Look(IDC_TIP, false);
        }
      }
      break;
    case IDC_COMPARE: {
      if (wnd_->IsRunning()) {
        ShowOscMessageLan(489, OSC_MSG_WARNING);
        break;
      }
      const QString path =
          QFileDialog::getOpenFileName(this, LanText(439), wnd_->WaveFolder(), "CSV Files(*.csv);;All Files(*.*)");
      if (!path.isEmpty()) CompareWaveFile(path);
      break;
    }
    case IDC_NO_COMPARE:
      wnd_->Channels()->HideCompareCurves();
      g->UpdateWnd();
      break;
    case IDC_FCODE:
      if (wnd_->Device().dataSrv) {
        CFunCodeRW dlg(scopeCodes_, wnd_->IsRunning(), wnd_->Device().dataSrv, this);
        dlg.DoModal();
      }
      break;
    case IDC_OPTIONS: {
      // The dialog writes to this array only on OK, and the order must match its two groups: auto
      // range first, point style second. Only the point style is applied at once; both are stored
      // by the destructor.
      int values[2] = {autoRange_, discretePoint_};
      COscStyleSet dlg(values, this);
      if (dlg.DoModal() == IDOK) {
        autoRange_ = values[0];
        discretePoint_ = values[1];
        g->SetTipStyle(discretePoint_);
      }
      break;
    }
    case IDC_PANELS:
      wnd_->ToggleLowerPanel();
      // Read after the toggle, so the caption matches the new state of the panel.
      panels_->setText(LanText(wnd_->LowerPanelHidden() ? kTextSettingsHidden : kTextSettingsShown));
      break;
    default: break;
  }
}

LRESULT CParamDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_ZELK_NOTIFY) RunCommand(static_cast<int>(wParam));
  return 0;
}

void CParamDlg::resizeEvent(QResizeEvent*) { LayoutControls(); }

void CParamDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}

void CParamDlg::LayoutControls() {
  if (!created_) return;
  int x = 10;
  for (int i = 0; i < kToolButtons; ++i) {
    tools_[i]->setGeometry(x, 2, 24, 24);
    // The third button is followed by 4 extra pixels: the buttons start at 10, 36 and 62, and the
    // fourth at 92 instead of 88.
    x += i == 2 ? 30 : 26;
  }
  panels_->setGeometry(width() - 120, 2, 80, 24);
  update();
}

// ---- waveform files ------------------------------------------------------------------------------

void CParamDlg::FillWaveRecords(WAVE_DATA& data, std::vector<float>* bitColumns) {
  // Fills data with borrowed pointers, either into the live curves or into bitColumns. The caller
  // must keep bitColumns alive until the file is written, and it must set timeData itself, as that
  // is not done here.
  CChnDlg* chn = wnd_->Channels();
  CWaveViewAPI* g = wnd_->Graph();
  const int rows = g->GetCurDataLen();
  for (int ch = 0; ch < 4; ++ch) {
    const CHN_ENTRY& e = chn->Entry(ch);
    tagChnUnit unit;
    if (e.kind == scope::CHN_NONE || e.kind == scope::CHN_VARIABLE) {
      data.channelData[ch] = e.curve ? e.curve->GetData() : nullptr;
      if (e.variable) unit = {e.variable->name, e.variable->id};
    } else {
      // The shown bits of a DI, DO or bit channel, combined into one value a row.
      std::vector<float>& column = bitColumns[ch - 2];
      // bitColumns has two entries, for channel indices 2 and 3. A bit kind on index 0 or 1 would
      // reach outside the array.
      column.assign(static_cast<std::size_t>(std::max(rows, 0)), 0.f);
      const int bits = BitsOf(e.kind);
      for (int b = 0; b < bits; ++b) {
        const float* d = e.bits[b] ? e.bits[b]->GetData() : nullptr;
        if (!d) continue;
        for (int s = 0; s < rows; ++s) {
          // Bits 0 and 2 set in a row give 1 + 4 = 5, and a bit without a curve counts as 0. A
          // float holds whole numbers exactly up to 2^24, so sums of up to 24 bits lose nothing.
          // SplitToBitCurves is the reverse.
          if (d[s] == 1.0f) column[static_cast<std::size_t>(s)] += static_cast<float>(1 << b);
        }
      }
      data.channelData[ch] = column.data();
      if (e.kind == scope::CHN_BITS && e.bitChannel) unit = {e.bitChannel->name, e.bitChannel->id};
      else if (e.variable) unit = {e.variable->name, e.variable->id};
    }
    // Pushed for a channel without a variable too, so that the position in channelUnits stays the
    // channel index.
    data.channelUnits.push_back(unit);
  }
  data.sampleCount = rows;
  data.channelCount = 4;
  data.formatCode = wnd_->LayoutCode();
  data.samplingCoef = chn->GetSampCoef();
  data.basePeriodUs = chn->BasePeriod();
  data.sampleInterval = g->GetSampInterVal();
  const SERVO_OSC_TRIGGER& t = wnd_->TriggerBlock();
  // ApplyTrigParams picks these values by position and ignores the names, which depend on the
  // language. The order is therefore part of the file's meaning.
  const unsigned values[kTrigParams] = {t.byASource[0], t.byASource[1], t.wALevel,    t.byBSource[0],
                                        t.byBSource[1], t.wBLevel,      t.wCondition, t.wPosition};
  const int names[kTrigParams] = {494, 495, 496, 494, 495, 496, 497, 498};
  for (int k = 0; k < kTrigParams; ++k) {
    // Records 0 to 2 belong to trigger source A and 3 to 5 to B; the last two apply to both and
    // get no suffix.
    const QString suffix = k < 3 ? "A" : k < 6 ? "B" : "";
    data.trigParams.push_back({LanText(names[k]) + suffix, QString::number(values[k])});
  }
  if (CFunCodeInterface* set = wnd_->Device().funCodes) {
    for (const char* number : kSavedCodes) {
      if (CFunCode* code = set->GetFunCodePtrByNum(number)) {
        data.fcodeInfos.push_back({code->number, code->name, code->GetFunCodeValue(1)});
      }
    }
  }
}

// bitColumns is declared here so that the combined columns outlive FillWaveRecords and are still
// valid when WriteWaveFile reads them.
bool CParamDlg::SaveWaveFile(const QString& path) {
  if (path.isEmpty()) return false;
  WAVE_DATA data;
  std::vector<float> bitColumns[2];
  FillWaveRecords(data, bitColumns);
  data.timeData = wnd_->Graph()->GetTimeData();
  const SCOPE_DEVICE& d = wnd_->Device();
  const WAVE_HEADER header{path, d.productLine, d.series, d.model, 4};
  QString error;
  if (!WriteWaveFile(header, error, &data)) {
    ShowOscMessage(error, OSC_MSG_ERROR);
    return false;
  }
  return true;
}

// Has to run before SaveSnapshot, which otherwise returns false. It captures the settings and
// parameter values of this moment.
void CParamDlg::PrepareAutoSave() {
  autoSave_ = std::make_unique<WAVE_DATA>();
  std::vector<float> bitColumns[2];
  FillWaveRecords(*autoSave_, bitColumns);
  // The pointers lead to the local bitColumns, gone on return, and to live curves that sampling
  // goes on changing. SaveSnapshot puts its own columns in their place.
  for (float*& column : autoSave_->channelData) column = nullptr;
}

bool CParamDlg::SaveSnapshot(const SCOPE_SNAPSHOT& snapshot) {
  // Runs on the sampler's save thread: it reads only the copies and the
  // records taken at the start, and tells the log, not the user, about a
  // failure.
  if (!autoSave_) return false;
  // Works on a copy, so the records in autoSave_ stay unchanged and serve the next snapshot as
  // well.
  auto data = std::make_unique<WAVE_DATA>(*autoSave_);
  data->sampleCount = snapshot.rows;
  std::vector<float> zeros;
  for (int ch = 0; ch < 4; ++ch) {
    // WAVE_DATA holds non-const pointers, hence the cast; the snapshot's columns are meant to be
    // read only. An empty column is passed as null.
    data->channelData[ch] = snapshot.columns[ch].empty() ? nullptr : const_cast<float*>(snapshot.columns[ch].data());
  }
  if (snapshot.time.empty()) {
    // Without time values the file gets a column of zeros, one for each row. The vector is
    // declared outside this block because it must last until WriteWaveFile has run.
    zeros.assign(static_cast<std::size_t>(snapshot.rows), 0.f);
    data->timeData = zeros.data();
  } else {
    data->timeData = const_cast<float*>(snapshot.time.data());
  }
  const SCOPE_DEVICE& d = wnd_->Device();
  RemoveStaleAutoSaveTemporaries(d.dataFolder);  // what killed automatic saves left
  const WAVE_HEADER header{AutoSaveWaveFileName(d.dataFolder), d.productLine, d.series, d.model, 4};
  QString error;
  if (!WriteWaveFile(header, error, data.get())) {
    CLog::Instance()->Error("%s: %s\n", qUtf8Printable(header.filePath), qUtf8Printable(error));
    return false;
  }
  return true;
}

// Tests the layout code before the first change, so a false result means nothing was applied.
// OpenWaveFile has made the same test earlier and ignores the result.
bool CParamDlg::ApplySampling(const WAVE_DATA& data) {
  if (data.formatCode < 0 || data.formatCode >= scope::kLayoutCodeCount) return false;
  CChnDlg* chn = wnd_->Channels();
  chn->SetDataFormat(data.formatCode);
  chn->SetSampCoef(data.samplingCoef);
  chn->SetBasePeriod(data.basePeriodUs);
  wnd_->Graph()->SetSampInterval(data.sampleInterval);
  return true;
}

// Indexes the records without a size test, so the caller must have checked for eight of them. Text
// that is not a number becomes 0, and the casts keep only the low bits: 300 stored in a byte turns
// into 44.
void CParamDlg::ApplyTrigParams(const WAVE_DATA& data) {
  SERVO_OSC_TRIGGER& t = wnd_->TriggerBlock();
  auto v = [&data](int k) {
    return static_cast<unsigned>(data.trigParams[static_cast<std::size_t>(k)].value.toLongLong());
  };
  t.byASource[0] = static_cast<BYTE>(v(0));
  t.byASource[1] = static_cast<BYTE>(v(1));
  t.wALevel = static_cast<WORD>(v(2));
  t.byBSource[0] = static_cast<BYTE>(v(3));
  t.byBSource[1] = static_cast<BYTE>(v(4));
  t.wBLevel = static_cast<WORD>(v(5));
  t.wCondition = static_cast<WORD>(v(6));
  t.wPosition = static_cast<WORD>(v(7));
}

void CParamDlg::ApplyFCodeInfos(const WAVE_DATA& data) {
  CFunCodeInterface* set = wnd_->Device().funCodes;
  if (!set) return;
  for (const tagFCodeInfo& info : data.fcodeInfos) {
    // Parameters the connected device's set does not have are skipped, so a file from another
    // model still loads the ones in common.
    if (CFunCode* code = set->GetFunCodePtrByNum(info.number)) code->SetFunCodeValue(info.value, 0);
  }
}

// A value of 5 on a channel with three bits pushes 1, 0 and 1 to bit curves 0, 1 and 2. Variable
// channels get their values unchanged. Samples are pushed one by one, so OpenWaveFile clears the
// curves and selects the channels first, because the kind decides the split.
void CParamDlg::SplitToBitCurves(int channel, const float* values, int count) {
  const CHN_ENTRY& e = wnd_->Channels()->Entry(channel);
  const int bits = BitsOf(e.kind);
  for (int s = 0; s < count; ++s) {
    if (e.kind == scope::CHN_NONE || e.kind == scope::CHN_VARIABLE) {
      if (e.curve) e.curve->PushData(values[s], 1);
      continue;
    }
    const int v = static_cast<int>(values[s]);
    for (int b = 0; b < bits; ++b) {
      if (e.bits[b]) e.bits[b]->PushData((v >> b) & 1 ? 1.0f : 0.0f, 1);
    }
  }
}

bool CParamDlg::OpenWaveFile(const QString& path) {
  CWaveViewAPI* g = wnd_->Graph();
  CChnDlg* chn = wnd_->Channels();
  const bool own = IsOwnWaveFile(path) != 0;
  // The file is read into columns of its own and checked whole before the
  // screen changes: a refused file leaves the waveform shown as it was.
  std::vector<float> time(kWaveMaxRows);
  // The own format fills four columns. The legacy one fills six, where the last two carry the bit
  // patterns of channels 3 and 4.
  std::vector<float> work[6];
  WAVE_DATA data;
  data.timeData = time.data();
  for (int k = 0; k < (own ? 4 : 6); ++k) {
    work[k].assign(kWaveMaxRows, 0.f);
    data.channelData[k] = work[k].data();
  }
  const SCOPE_DEVICE& d = wnd_->Device();
  const WAVE_HEADER header{path, d.productLine, d.series, d.model, 4};
  QString error;
  const int read = own ? ReadWaveFile(header, error, &data) : ReadLegacyWaveFile(header, &data, error);
  if (!read) {
    ShowOscMessage(error, OSC_MSG_ERROR);
    return false;
  }
  if (data.formatCode < 0 || data.formatCode >= scope::kLayoutCodeCount) {
    ShowOscMessageLan(485, OSC_MSG_ERROR);
    return false;
  }
  // ApplyTrigParams depends on this count, so the test must stay ahead of it.
  if (data.trigParams.size() != static_cast<std::size_t>(kTrigParams)) {
    ShowOscMessageLan(486, OSC_MSG_ERROR);
    return false;
  }
  if (!own && data.channelUnits.size() != 4) {
    ShowOscMessageLan(488, OSC_MSG_ERROR);
    return false;
  }
  QString names[4];
  bool any = false;
  // The call stands before "|| any" on purpose: the other way round, the first match would
  // short-circuit the rest and leave their names empty. One recognised channel is enough to accept
  // the file.
  for (int ch = 0; ch < 4 && ch < static_cast<int>(data.channelUnits.size()); ++ch)
    any = chn->FindChannelName(ch, data.channelUnits[static_cast<std::size_t>(ch)].value, names[ch]) || any;
  if (!any) {
    ShowOscMessageLan(487, OSC_MSG_ERROR);
    return false;
  }

  // The file is good: it replaces what is shown.
  const auto rows = static_cast<std::size_t>(data.sampleCount);
  g->ClearAllData();
  // The row count must fit both kWaveMaxRows, the size of the columns read, and the graph's own
  // time buffer, since copy_n checks neither.
  std::copy_n(time.data(), rows, g->GetTimeData());
  // Channels 1 and 2 are copied directly. Channels 3 and 4 wait until SelectChannelByName below
  // has settled whether they show a variable or bits.
  for (int ch = 0; ch < 2; ++ch) {
    CCurveBase* c = chn->Entry(ch).curve;
    if (!c) continue;
    if (!c->IsAllocated()) c->AllocData();
    std::copy_n(work[ch].data(), rows, c->GetData());
  }
  ApplySampling(data);
  ApplyTrigParams(data);
  ApplyFCodeInfos(data);
  for (int ch = 0; ch < 4 && ch < static_cast<int>(data.channelUnits.size()); ++ch)
    chn->SelectChannelByName(ch, names[ch]);
  chn->RefreshChannelNames();
  // Channels 3 and 4: a variable's values, or (legacy) its bit pattern for bit channels.
  for (int ch = 2; ch < 4; ++ch) {
    const int kind = chn->Entry(ch).kind;
    // Counts on the bit kinds being numbered from CHN_DI upwards, with the others below it.
    const bool bits = kind >= scope::CHN_DI;
    // An own file keeps the combined bit value in the channel's normal column. For a legacy file,
    // channel index 2 takes its bits from work[4] and index 3 from work[5].
    const float* column = !own && bits ? work[ch + 2].data() : work[ch].data();
    SplitToBitCurves(ch, column, data.sampleCount);
  }
  g->SetSampInterval(data.sampleInterval);
  // FillWaveRecords and CompareWaveFile take their row count from this length, so it has to match
  // the data just loaded.
  g->SetCurDataLen(data.sampleCount);
  chn->AutoRangeChannels();
  g->UpdateWnd();
  chn->SetDataFormat(data.formatCode);
  ShowOscMessage(LanText(442) + QString::asprintf(" = %d  ", data.sampleCount), OSC_MSG_INFO);
  return true;
}

// Lays a second file over the waveform shown. It needs a waveform on screen, a comparison curve on
// all four channels and the same number of rows in the file.
bool CParamDlg::CompareWaveFile(const QString& path) {
  CWaveViewAPI* g = wnd_->Graph();
  CChnDlg* chn = wnd_->Channels();
  if (g->GetCurDataLen() <= 0) {
    ShowOscMessageLan(490, OSC_MSG_ERROR);
    return false;
  }
  const bool own = IsOwnWaveFile(path) != 0;
  WAVE_DATA data;
  std::vector<float> time(kWaveMaxRows);
  std::vector<float> bits[2];
  // The comparison columns are read apart and copied only from a file taken
  // whole: a refused file leaves the comparison curves as they were.
  std::vector<float> columns[4];
  CCurveBase* cmps[4] = {};
  data.timeData = time.data();
  for (int ch = 0; ch < 4; ++ch) {
    CCurveBase* cmp = chn->Entry(ch).curve ? chn->Entry(ch).curve->GetCmpCurve() : nullptr;
    if (!cmp) {
      ShowOscMessageLan(491, OSC_MSG_ERROR);
      return false;
    }
    cmps[ch] = cmp;
    columns[ch].assign(kWaveMaxRows, 0.f);
    data.channelData[ch] = columns[ch].data();
  }
  if (!own) {
    // The legacy reader gets these two extra columns to fill, but the comparison uses only the
    // first four.
    for (int i = 0; i < 2; ++i) {
      bits[i].assign(kWaveMaxRows, 0.f);
      data.channelData[4 + i] = bits[i].data();
    }
  }
  int rows = 0;
  // The row count is read ahead of the data, so a file of the wrong length is turned down before
  // the full read.
  if (!(own ? ReadWaveRowCount(path, rows) : ReadLegacyRowCount(path, rows))) {
    ShowOscMessageLan(492, OSC_MSG_WARNING);
    return false;
  }
  // The comparison curves have no time column of their own here, so samples are matched by row and
  // the counts must be equal.
  if (rows != g->GetCurDataLen()) {
    ShowOscMessageLan(493, OSC_MSG_WARNING);
    return false;
  }
  const SCOPE_DEVICE& d = wnd_->Device();
  const WAVE_HEADER header{path, d.productLine, d.series, d.model, 4};
  QString error;
  if (!(own ? ReadWaveFile(header, error, &data) : ReadLegacyWaveFile(header, &data, error))) {
    ShowOscMessage(error, OSC_MSG_ERROR);
    return false;
  }
  for (int ch = 0; ch < 4; ++ch) {
    // Allocation has to come first, because GetData must return a buffer for the copy to write
    // into.
    if (!cmps[ch]->IsAllocated()) cmps[ch]->AllocData();
    std::copy_n(columns[ch].data(), static_cast<std::size_t>(data.sampleCount), cmps[ch]->GetData());
  }
  QStringList names;
  for (int ch = 0; ch < 4 && ch < static_cast<int>(data.channelUnits.size()); ++ch) {
    QString name;
    // An unmatched channel still adds an empty name, which keeps the position in the list equal to
    // the channel index.
    if (!chn->FindChannelName(ch, data.channelUnits[static_cast<std::size_t>(ch)].value, name)) name.clear();
    names << name;
  }
  if (!chn->ShowCompareCurves(names)) return false;
  g->UpdateWnd();
  return true;
}

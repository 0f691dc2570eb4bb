/*
 * Connects the scope window's tool strip with the graph and with wave files. Saving gathers the
 * header, four curves and the trigger lines into records. Opening first checks what was read, then
 * puts the settings into the window and channel panel and lets the window's ApplyTriggerConfig
 * spread them. The settings live in those two objects and are changed here through references.
 * Trigger lines are matched by position alone, so BuildTrigParams and ApplyTrigParams must keep
 * the same order.
 */
#include "scopebase/tq210paramdlg.h"

#include <QComboBox>
#include <memory>

#include "log/log.h"
#include "scopebase/famwave.h"
#include "scopebase/scopesupport.h"
#include "scopebase/tq210chndlg.h"
#include "scopebase/tq210wnd.h"
#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"

namespace {

constexpr int kTextShow = 389;
constexpr int kTextHide = 390;
constexpr int kTextBadTrigLines = 486;
constexpr int kTrigObject = 494;
constexpr int kTrigCondition = 495;
constexpr int kTrigLevel = 496;
constexpr int kTrigCombination = 497;
constexpr int kTrigSpare = 498;

// Control ids follow the position in kinds: TOOL_ZOOM at index 3 gets IDC_FIRST_TOOL + 3. Moving
// an entry therefore also changes its control id.
std::vector<TOOL_ENTRY> Tools() {
  const int kinds[10] = {TOOL_OPEN, TOOL_SAVE, TOOL_BITMAP, TOOL_ZOOM,  TOOL_MOVE,
                         TOOL_TIP,  TOOL_MARK, TOOL_CURSOR, TOOL_POINT, TOOL_WHOLE};
  std::vector<TOOL_ENTRY> tools;
  for (int i = 0; i < 10; ++i) tools.push_back({kinds[i], CTq210ParamDlg::IDC_FIRST_TOOL + i, false});
  return tools;
}

TOOL_STRIP_RULES Rules() {
  TOOL_STRIP_RULES r;
  r.textButtonId = CTq210ParamDlg::IDC_PANEL;
  return r;
}

// Text that is not a number gives 0, as QString::toInt does, so a damaged value does not stop the
// reading.
int FieldInt(const QString& text) { return text.trimmed().toInt(); }

}  // namespace

CTq210ParamDlg::CTq210ParamDlg(CScopeTQ210Wnd* wnd) : CFamToolStrip(wnd, Tools(), Rules()), wnd_(wnd) {
  SetText(LanText(kTextShow));
  // The panel is toggled first because the new caption is chosen from the state after the change.
  onTextButton = [this] {
    wnd_->TogglePanel();
    SetText(LanText(wnd_->LowerCollapsed() ? kTextHide : kTextShow));
  };
  onWholeRecord = [this](bool on) {
    QComboBox* span = wnd_->Channels()->SpanCombo();
    span->setEnabled(!on);
    if (on) {
      // n samples span n - 1 intervals, so 1000 samples need an axis of 999. With fewer than two
      // samples there is no span to show and the axis stays as it is.
      const int n = Graph()->GetCurDataLen();
      if (n >= 2) Graph()->SetXSampNumb(n - 1);
    } else if (span->currentIndex() >= 0) {
      wnd_->Channels()->OnSpanSelected(span->currentIndex());
    }
  };
}

// Any value other than 0 locks the strip. Unlocking just enables the four tools again and leaves
// the view as it is.
void CTq210ParamDlg::LockForSampling(int running) {
  const bool idle = running == 0;
  for (int kind : {TOOL_OPEN, TOOL_CURSOR, TOOL_POINT, TOOL_WHOLE}) EnableTool(kind, idle);
  if (idle) return;
  // The mark, and below it the whole view, is forced on first so that the toggle after it starts
  // from a known state.
  Graph()->ShowMark(1);
  ToggleMark();
  Graph()->ShowAll(1);
  ToggleWhole();
}

// Writes the names in the current language but ApplyTrigParams ignores them, so a file can be read
// under another language. A new line must get the same index in both methods.
std::vector<tagTrigParam> CTq210ParamDlg::BuildTrigParams() const {
  const TRIG_SETTINGS& t = wnd_->Trig();
  auto line = [](const QString& name, int value) { return tagTrigParam{name, QString::number(value)}; };
  return {
      line(LanText(kTrigObject) + "A", t[TRIG_SETTINGS::OBJECT_A]),
      line(LanText(kTrigCondition) + "A", t[TRIG_SETTINGS::CONDITION_A]),
      line(LanText(kTrigLevel) + "A", t[TRIG_SETTINGS::LEVEL_A]),
      line(LanText(kTrigObject) + "B", t[TRIG_SETTINGS::OBJECT_B]),
      line(LanText(kTrigCondition) + "B", t[TRIG_SETTINGS::CONDITION_B]),
      line(LanText(kTrigLevel) + "B", t[TRIG_SETTINGS::LEVEL_B]),
      line(LanText(kTrigCombination), t[TRIG_SETTINGS::COMBINATION]),
      line(LanText(kTrigSpare), t[TRIG_SETTINGS::SPARE]),
      line(LanText(55138), t[TRIG_SETTINGS::CARRIER_HZ]),
      line(LanText(55139), t[TRIG_SETTINGS::FAULT_CODE]),
      line(LanText(55140), t[TRIG_SETTINGS::TIME_BASE]),
  };
}

// Any other number of lines is refused before a setting is touched.
bool CTq210ParamDlg::ApplyTrigParams(const std::vector<tagTrigParam>& lines) {
  if (static_cast<int>(lines.size()) != kTrigLines) return false;
  TRIG_SETTINGS& t = wnd_->Trig();
  // The first nine lines go straight to indices 0 to 8, so those TRIG_SETTINGS indices must run in
  // the order BuildTrigParams writes them, from OBJECT_A to CARRIER_HZ.
  for (int i = 0; i < 9; ++i) t[i] = FieldInt(lines[static_cast<std::size_t>(i)].value);
  t[TRIG_SETTINGS::FAULT_CODE] = FieldInt(lines[9].value);
  t[TRIG_SETTINGS::TIME_BASE] = FieldInt(lines[10].value);
  return true;
}

// Expects empty records, since the channel units are appended. On false the records are partly
// filled and must not be used.
bool CTq210ParamDlg::FillWaveRecords(WAVE_HEADER& header, WAVE_DATA& data, const QString& path) {
  CWaveViewAPI* graph = Graph();
  CTq210ChnDlg* chn = wnd_->Channels();
  header = famwave::MakeHeader(wnd_->Device(), path, 4);
  data.sampleCount = graph->GetCurDataLen();
  data.channelCount = 4;
  for (int ch = 0; ch < 4; ++ch) {
    CCurveBase* curve = graph->GetCurve(static_cast<unsigned>(ch));
    if (!curve) return false;
    data.channelData[ch] = curve->GetData();
    const tagChannelPar* var = chn->Slots()[ch].var;
    // A channel without a variable still gets an entry, so that index and channel number stay
    // equal when the file is opened.
    data.channelUnits.push_back({curve->GetName(), var ? var->id : CScopeTQ210Wnd::kNoVariable});
  }
  data.formatCode = wnd_->Mode();
  data.samplingCoef = chn->GetSampCoef(wnd_->Mode());
  data.basePeriodUs = chn->CarrierPeriodUs();
  data.sampleInterval = graph->GetSampInterVal();
  data.trigParams = BuildTrigParams();
  data.timeData = graph->GetTimeData();
  return true;
}

bool CTq210ParamDlg::OpenWaveFile(const QString& path) {
  CWaveViewAPI* graph = Graph();
  CTq210ChnDlg* chn = wnd_->Channels();
  auto data = std::make_unique<WAVE_DATA>();
  // The file's trigger block and channels are checked on what was read,
  // before the graph or any setting takes it.
  const auto accept = [chn](const WAVE_DATA& read) {
    if (static_cast<int>(read.trigParams.size()) != kTrigLines) {
      ShowOscMessageLan(kTextBadTrigLines, OSC_MSG_ERROR);
      return -1;
    }
    int ids[CChannelSlots::kChannels] = {};
    for (int ch = 0; ch < CChannelSlots::kChannels; ++ch)
      ids[ch] = read.channelUnits[static_cast<std::size_t>(ch)].value;
    if (chn->ActiveCountFor(ids) == 0) {
      ShowOscMessage(LanText(55150), OSC_MSG_WARNING);
      return -1;
    }
    return 0;
  };
  if (!ReadIntoGraph(path, *data, accept)) return false;
  wnd_->Mode() = data->formatCode;
  chn->SetSampCoef(data->formatCode, data->samplingCoef);
  chn->CarrierPeriodUs() = data->basePeriodUs;
  graph->SetSampInterval(data->sampleInterval);
  // The result needs no check here, because accept has already compared the number of lines.
  ApplyTrigParams(data->trigParams);
  // These ids must be in place before ApplyTriggerConfig, which selects the panel's variables from
  // them under ACTION_READ.
  for (int ch = 0; ch < 4; ++ch) wnd_->ChannelIds()[ch] = data->channelUnits[static_cast<std::size_t>(ch)].value;
  // A file of a trigger capture keeps its own multiple (not the last capture's).
  if (data->formatCode == CScopeTQ210Wnd::MODE_TRIGGER) wnd_->TrigCoef() = data->samplingCoef;
  if (wnd_->ApplyTriggerConfig(CScopeTQ210Wnd::ACTION_READ) != 1) return false;
  // The file's own sample interval holds for its samples.
  graph->SetSampInterval(data->sampleInterval);
  // The length has to be set before the fault display below, because the trigger index is counted
  // back from the last row.
  graph->SetCurDataLen(data->sampleCount);
  if (graph->GetCurDataLen() > 0 && wnd_->Trig()[TRIG_SETTINGS::OBJECT_A] == kFaultTriggerObject) {
    wnd_->ShowFaultTrigInfo(wnd_->Trig()[TRIG_SETTINGS::FAULT_CODE]);
  }
  graph->UpdateWnd();
  chn->AutoRangeAll();
  SayRead(data->sampleCount);
  return true;
}

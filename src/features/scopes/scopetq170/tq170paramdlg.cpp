/*
 * Builds the tool strip of the TQ170 scope window and moves captures between wave files and the
 * graph. FillWaveRecords gathers the sampling values and four curves with their variable ids into
 * the file records; OpenWaveFile puts such records back into the same graph and channel panel.
 * Both reach that shared state through the window, so the window must outlive the strip.
 */
#include <memory>

#include "scopebase/famwave.h"
#include "scopebase/scopesupport.h"
#include "scopetq170/scopetq170wnd.h"
#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"
#include "winui/fonts.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

constexpr int kTextShow = 389;
constexpr int kTextHide = 390;
constexpr int kTextUnknownVariable = 441;
constexpr int kFontFace = 817;

std::vector<TOOL_ENTRY> Tools() {
  const int kinds[9] = {TOOL_OPEN, TOOL_SAVE, TOOL_BITMAP, TOOL_ZOOM, TOOL_MOVE,
                        TOOL_TIP,  TOOL_MARK, TOOL_CURSOR, TOOL_POINT};
  std::vector<TOOL_ENTRY> tools;
  // Ids follow the array order: TOOL_ZOOM, at index 3, gets IDC_FIRST_TOOL + 3. Reordering the
  // array therefore changes the ids.
  for (int i = 0; i < 9; ++i) tools.push_back({kinds[i], CTq170ParamDlg::IDC_FIRST_TOOL + i, kinds[i] == TOOL_POINT});
  return tools;
}

TOOL_STRIP_RULES Rules() {
  TOOL_STRIP_RULES r;
  r.textButtonId = CTq170ParamDlg::IDC_PANEL;
  return r;
}

}  // namespace

CTq170ParamDlg::CTq170ParamDlg(CScopeTQ170Wnd* wnd) : CFamToolStrip(wnd, Tools(), Rules()), wnd_(wnd) {
  SetText(LanText(kTextShow));
  const int height = CSingleton<ISysLanServices>::Instance()->GetCurLanguage() < 1 ? 13 : 14;
  TextButton()->setFont(win::MakeFont(height, 400, LanText(kFontFace)));
  onTextButton = [this] {
    // The toggle comes first, so Collapsed() already gives the new state when the label is chosen.
    wnd_->TogglePanel();
    SetText(LanText(wnd_->Collapsed() ? kTextHide : kTextShow));
  };
}

bool CTq170ParamDlg::FillWaveRecords(WAVE_HEADER& header, WAVE_DATA& data, const QString& path) {
  CWaveViewAPI* graph = Graph();
  header = famwave::MakeHeader(wnd_->Device(), path, 4);
  data.channelCount = 4;
  data.sampleCount = graph->GetCurDataLen();
  for (int ch = 0; ch < 4; ++ch) {
    CCurveBase* curve = graph->GetCurve(static_cast<unsigned>(ch));
    // A missing curve returns false with the header and the earlier channels already filled, so a
    // caller must not use the records then.
    if (!curve) return false;
    data.channelData[ch] = curve->GetData();
    const tagChannelPar* var = wnd_->Channels()->Slots()[ch].var;
    // A channel without a variable is stored with id 0.
    data.channelUnits.push_back({curve->GetName(), var ? var->id : 0});
  }
  data.samplingCoef = wnd_->Channels()->GetSampCoef();
  data.sampleInterval = graph->GetSampInterVal();
  data.timeData = graph->GetTimeData();
  return true;
}

bool CTq170ParamDlg::OpenWaveFile(const QString& path) {
  CWaveViewAPI* graph = Graph();
  CTq170ChnDlg* chn = wnd_->Channels();
  auto data = std::make_unique<WAVE_DATA>();
  if (!ReadIntoGraph(path, *data)) return false;
  graph->SetSampInterval(data->sampleInterval);
  graph->SetCurDataLen(data->sampleCount);
  for (int ch = 0; ch < 4; ++ch) {
    if (!chn->SelectVariableById(ch, data->channelUnits[static_cast<std::size_t>(ch)].value)) {
      ShowOscMessageLan(kTextUnknownVariable, OSC_MSG_WARNING);
      return false;
    }
    chn->ShowChannelVariable(ch);
  }
  chn->SetSampCoef(data->samplingCoef);
  chn->NameCurves();
  graph->UpdateWnd();
  SayRead(data->sampleCount);
  return true;
}

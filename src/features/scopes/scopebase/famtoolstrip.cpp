/*
 * Adds wave file work to the scope tool strip. The open and save tools arrive through onFileTool,
 * ask for a path and go on to OpenWaveFile or WriteWaveFile; an empty path from the dialog ends
 * the action silently. Saving collects the records with FillWaveRecords, while reading goes
 * through famwave and shows its error, if there is one.
 */
#include "scopebase/famtoolstrip.h"

#include <memory>

#include "scopebase/famscopewnd.h"
#include "scopebase/famwave.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"

namespace {
constexpr int kTextOpenTitle = 439;
constexpr int kTextSaveTitle = 253;
constexpr int kChannels = 4;
}  // namespace

CFamToolStrip::CFamToolStrip(CFamScopeWnd* wnd, const std::vector<TOOL_ENTRY>& tools, const TOOL_STRIP_RULES& rules)
    : CScopeToolStrip(wnd, wnd->Graph(), tools, rules), scope_(wnd) {
  onFileTool = [this](int kind) { OnFileTool(kind); };
}

bool CFamToolStrip::WriteWaveFile(const QString& path) {
  if (path.isEmpty()) return false;
  WAVE_HEADER header;
  auto data = std::make_unique<WAVE_DATA>();
  if (!FillWaveRecords(header, *data, path)) {
    ShowOscMessageLan(kTextMissingCurveSave, OSC_MSG_ERROR);
    return false;
  }
  QString error;
  // The :: is needed: inside the class the plain name finds this method, not the free function
  // that writes the file.
  if (!::WriteWaveFile(header, error, data.get())) {
    ShowOscMessage(error, OSC_MSG_ERROR);
    return false;
  }
  return true;
}

CStreamSink::SaveFn CFamToolStrip::PrepareAutoSave() {
  WAVE_HEADER header;
  auto form = std::make_unique<WAVE_DATA>();
  // The path stays empty because the save function names each file itself. When the records can't
  // be filled the caller gets an empty function.
  if (!FillWaveRecords(header, *form, QString())) return nullptr;
  return famwave::MakeAutoSave(header, *form, scope_->WaveFolder(), &autoSaves_);
}

bool CFamToolStrip::ReadIntoGraph(const QString& path, WAVE_DATA& data,
                                  const std::function<int(const WAVE_DATA&)>& accept) {
  const WAVE_HEADER header = famwave::MakeHeader(scope_->Device(), path, kChannels);
  QString error;
  if (famwave::ReadIntoGraph(*scope_->Graph(), header, data, error, kTextMissingCurveOpen, accept)) return true;
  // An accept callback can refuse a file with a negative number, which leaves error empty; then no
  // message appears here.
  if (!error.isEmpty()) ShowOscMessage(error, OSC_MSG_ERROR);
  return false;
}

void CFamToolStrip::SayRead(int samples) {
  ShowOscMessage(LanText(kTextSamplesRead) + QString::asprintf(" = %d  ", samples), OSC_MSG_INFO);
}

void CFamToolStrip::OnFileTool(int kind) {
  if (kind == TOOL_OPEN) {
    const QString path = ScopeFileDialog::Ask(this, false, LanText(kTextOpenTitle), scope_->WaveFolder(),
                                              "CSV Files(*.csv);;All Files(*.*)", QString());
    if (!path.isEmpty()) OpenWaveFile(path);
  } else if (kind == TOOL_SAVE) {
    const QString path =
        ScopeFileDialog::Ask(this, true, LanText(kTextSaveTitle), scope_->WaveFolder(), "CSV Files(*.csv)", "CSV");
    if (!path.isEmpty()) WriteWaveFile(path);
  }
}

/*
 * Moves wave files into the graph and recorded snapshots out to files. ReadIntoGraph loads a file
 * into temporary columns, lets the caller judge it and only then replaces the graph's contents;
 * ReadBusWave builds on it for files whose slots carry numbers that must be known to the caller.
 * In the other direction, MakeAutoSave packs header and settings into a function that writes one
 * file for each snapshot it is given.
 */
#include "scopebase/famwave.h"

#include <algorithm>
#include <vector>

#include "log/log.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"

namespace famwave {

WAVE_HEADER MakeHeader(const SCOPE_DEVICE& device, const QString& path, int channels) {
  WAVE_HEADER h;
  h.filePath = path;
  h.productLine = device.productLine;
  h.series = device.series;
  h.model = device.model;
  h.channelCount = channels;
  return h;
}

int ReadIntoGraph(CWaveViewAPI& graph, const WAVE_HEADER& header, WAVE_DATA& data, QString& error, int missingCurveText,
                  const std::function<int(const WAVE_DATA&)>& accept) {
  std::vector<CCurveBase*> curves;
  // The curves are gathered before the file is opened, so a missing one ends the call with the
  // graph untouched.
  for (int ch = 0; ch < header.channelCount; ++ch) {
    CCurveBase* curve = graph.GetCurve(static_cast<unsigned>(ch));
    if (!curve) {
      error = LanText(missingCurveText);
      return 0;
    }
    curves.push_back(curve);
  }
  // The file is read into columns of its own, as long as the rows it
  // announces (the reader refuses more), and checked whole; only a file
  // taken whole replaces what the graph holds.
  int rows = 0;
  // A failed row count does not end the call. Rows becomes 0 and ReadWaveFile below still runs and
  // supplies the error text.
  if (!::IsCsvPath(header.filePath) || !::ReadWaveRowCount(header.filePath, rows)) rows = 0;
  // At least one element, so that data() points at real storage even when rows is 0; rowCapacity
  // still says 0.
  const auto lent = static_cast<std::size_t>(std::max(rows, 1));
  std::vector<float> time(lent);
  std::vector<std::vector<float>> columns(curves.size(), std::vector<float>(lent));
  WAVE_DATA read;
  read.rowCapacity = rows;
  read.timeData = time.data();
  for (std::size_t ch = 0; ch < columns.size(); ++ch) read.channelData[ch] = columns[ch].data();
  if (!::ReadWaveFile(header, error, &read)) return 0;
  if (accept) {
    // The callback returns 0 to take the file, a positive text number to refuse it with that
    // message, or a negative number to refuse it with an empty error.
    if (const int text = accept(read)) {
      error = text > 0 ? LanText(text) : QString();
      return 0;
    }
  }
  // Nothing from here on returns a failure, so the old contents are dropped only when the new ones
  // are ready.
  graph.ClearAllData();
  const auto n = static_cast<std::size_t>(read.sampleCount);
  float* graphTime = graph.GetTimeData();
  std::copy_n(time.data(), n, graphTime);
  for (std::size_t ch = 0; ch < curves.size(); ++ch) {
    if (!curves[ch]->IsAllocated()) curves[ch]->AllocData();
    std::copy_n(columns[ch].data(), n, curves[ch]->GetData());
  }
  // The caller gets the file's values, its columns now the graph's.
  read.timeData = graphTime;
  for (std::size_t ch = 0; ch < curves.size(); ++ch) read.channelData[ch] = curves[ch]->GetData();
  // The pointers and the capacity described the local vectors, which die on return. Both are
  // replaced before the move, the capacity by the one the caller came with.
  read.rowCapacity = data.rowCapacity;
  data = std::move(read);
  return 1;
}

CStreamSink::SaveFn MakeAutoSave(const WAVE_HEADER& header, const WAVE_DATA& form, const QString& folder,
                                 std::atomic<int>* saves) {
  // The returned function works on these copies, so header and form may go away. The shared
  // pointers let copies of the function use one set. The counter behind saves is not copied and
  // must outlive the function.
  auto h = std::make_shared<WAVE_HEADER>(header);
  auto f = std::make_shared<WAVE_DATA>();
  // Only the settings are taken over; sample count and column pointers come from each snapshot.
  f->reserved = form.reserved;
  f->channelCount = form.channelCount;
  f->channelUnits = form.channelUnits;
  f->formatCode = form.formatCode;
  f->samplingCoef = form.samplingCoef;
  f->basePeriodUs = form.basePeriodUs;
  f->sampleInterval = form.sampleInterval;
  f->trigParams = form.trigParams;
  f->fcodeInfos = form.fcodeInfos;
  return [h, f, folder, saves](const SINK_SNAPSHOT& snap) {
    WAVE_HEADER header = *h;
    header.filePath = AutoSaveWaveFileName(folder);
    auto data = std::make_unique<WAVE_DATA>();
    data->reserved = f->reserved;
    data->channelCount = f->channelCount;
    data->channelUnits = f->channelUnits;
    data->formatCode = f->formatCode;
    data->samplingCoef = f->samplingCoef;
    data->basePeriodUs = f->basePeriodUs;
    data->sampleInterval = f->sampleInterval;
    data->trigParams = f->trigParams;
    data->fcodeInfos = f->fcodeInfos;
    data->sampleCount = snap.rows;
    // The record borrows the snapshot's memory instead of copying it, so these pointers hold only
    // for the duration of this call.
    data->timeData = const_cast<float*>(snap.time.data());
    for (std::size_t ch = 0; ch < snap.columns.size() && ch < static_cast<std::size_t>(kWaveMaxChannels); ++ch) {
      const std::vector<float>& column = snap.columns[ch];
      // An empty column is passed on as a null pointer.
      data->channelData[ch] = column.empty() ? nullptr : const_cast<float*>(column.data());
    }
    QString error;
    if (::WriteWaveFile(header, error, data.get())) {
      // Counts written files only; a failed save is logged and the next snapshot is tried as
      // usual.
      if (saves) ++*saves;
    } else {
      CLog::Instance()->Error("自动保存波形文件失败: %s\n", error.toLocal8Bit().constData());
    }
  };
}

int ReadBusWave(CWaveViewAPI& graph, const SCOPE_DEVICE& device, const QString& path, int count, WAVE_DATA& data,
                int missingCurveText, int notListedText, const std::function<bool(int slot, int number)>& listed,
                const std::function<int(int slot, int number)>& setSource) {
  const WAVE_HEADER header = MakeHeader(device, path, count);
  // The number of a slot is the value of its channel unit, or 0 when the file has fewer units:
  // with two units and a count of 4, slots 2 and 3 give 0.
  const auto number = [count](const WAVE_DATA& d, int s) {
    return s < count && s < static_cast<int>(d.channelUnits.size()) ? d.channelUnits[static_cast<std::size_t>(s)].value
                                                                    : 0;
  };
  // Every slot's number is checked on what was read, before the graph takes it.
  bool notListed = false;
  const auto accept = [&](const WAVE_DATA& read) {
    for (int s = 0; s < count; ++s) {
      if (!listed(s, number(read, s))) {
        notListed = true;
        return notListedText;
      }
    }
    return 0;
  };
  QString error;
  if (!ReadIntoGraph(graph, header, data, error, missingCurveText, accept)) {
    // ReadIntoGraph reports both causes with the same 0; the flag set in accept tells an unlisted
    // number, shown as a warning, from a real read error.
    if (notListed) {
      ShowOscMessageLan(notListedText, OSC_MSG_WARNING);
    } else {
      ShowOscMessage(error, OSC_MSG_ERROR);
    }
    return 0;
  }
  graph.SetSampInterval(data.sampleInterval);
  graph.SetCurDataLen(data.sampleCount);
  int took = 1;
  // setSource runs for every slot even after one has failed. Results of 1, 0, 1 give 0, though the
  // graph already holds the new file by then.
  for (int s = 0; s < count; ++s) took &= setSource(s, number(data, s)) ? 1 : 0;
  return took;
}

}  // namespace famwave

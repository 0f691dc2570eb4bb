// What the family oscilloscopes' side panels share of the wave file: the
// header that names the device, reading a file into the graph's own
// buffers, and the automatic save of a full store.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "scopebase/scopedevice.h"
#include "scopebase/streamsink.h"
#include "scopebase/wavefile.h"

class CWaveViewAPI;

namespace famwave {

// The header of a file of `device` at `path` with `channels` channels.
WAVE_HEADER MakeHeader(const SCOPE_DEVICE& device, const QString& path, int channels);
// Reads the file whole into columns of its own; when it is read and
// `accept` (if given) returns 0 for it, clears the graph and copies it into
// the time axis and the buffers of curves 0 .. channels - 1 (given buffers
// first where a curve has none), and `data` holds the file's values with the
// graph's columns. 0 with `error` set and the graph as it was: a language
// text, `missingCurveText` when a curve is missing, or the text `accept`
// returned (none when it returned a negative number: it said why itself).
// The one reading path of every oscilloscope that shows a file.
int ReadIntoGraph(CWaveViewAPI& graph, const WAVE_HEADER& header, WAVE_DATA& data, QString& error, int missingCurveText,
                  const std::function<int(const WAVE_DATA&)>& accept = {});
// Reads an N-device file of `count` channels into the graph (as
// ReadIntoGraph) when `listed` (slot, number) holds for each slot's channel
// number, then gives the graph the file's interval and length and hands each
// slot's number to `setSource` (slot, number). A read error is shown as an
// error; a number not listed refuses the file with `notListedText` (warning)
// before the graph or any slot changes. 1 when every slot took its number.
int ReadBusWave(CWaveViewAPI& graph, const SCOPE_DEVICE& device, const QString& path, int count, WAVE_DATA& data,
                int missingCurveText, int notListedText, const std::function<bool(int slot, int number)>& listed,
                const std::function<int(int slot, int number)>& setSource);
// The automatic save of a full store: `form` holds the values of the moment
// it is made (UI thread); on the sink's save thread each snapshot is written
// to a file of `folder` named by the local time. Files written are counted in `saves`.
CStreamSink::SaveFn MakeAutoSave(const WAVE_HEADER& header, const WAVE_DATA& form, const QString& folder,
                                 std::atomic<int>* saves);

}  // namespace famwave

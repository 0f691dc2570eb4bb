// The fault memory of a Kelq module without a window: its two blocks (the
// fault records, buffer 1, and the fault order, buffer 2) read frame by
// frame through the data service, the records decoded into the rows the
// page lists, and the workbook the page exports.
//
// A block: frame 0 holds the block's length as a 4-byte big-endian number;
// frames 1, 2, 3 ... hold its bytes; a read of 0 bytes ends it. A module
// that is not ready answers frame 0 with "no data" (-10): the read asks
// again after a pause, at most NotReadyTries times.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <vector>

#include "win/types.h"

class CDataSrvBase;

namespace kelqlog {

constexpr int kRecordBytes = 50;
constexpr int kSnapBytes = 24;
constexpr int kOrderCodes = 10;
constexpr int kRecordColumns = 14;
constexpr int kOrderColumns = 11;
constexpr int kRecordBuffer = 1;  // the buffer index of the fault records
constexpr int kOrderBuffer = 2;   // of the fault order
// The most a block may say it holds (a longer length is a broken frame 0).
constexpr std::uint32_t kMaxBlockBytes = 64 * 1024;
constexpr int kNotReady = -10;

struct _SnapData {
  std::int16_t faultCode = 0;
  std::int16_t setFrequency = 0;       // 0.01
  std::int16_t feedbackFrequency = 0;  // 0.01
  std::int16_t setTorque = 0;          // 0.1
  std::int16_t feedbackTorque = 0;     // 0.1
  std::int16_t busVoltage = 0;         // 0.1
  std::int16_t busCurrent = 0;         // 0.1
  std::uint8_t driveTemperature = 0;   // + 50
  std::uint8_t motorTemperature = 0;   // + 50
  std::uint16_t outputVoltage = 0;
  std::int16_t outputCurrent = 0;  // 0.1
  std::uint16_t reserved[2] = {};
};

struct _SnapShot {
  std::uint16_t count = 0;
  _SnapData first;
  _SnapData latest;
};

// Decodes the whole records of a block (big-endian fields); the bytes of
// a last, incomplete record are counted in `leftover`.
std::vector<_SnapShot> ParseRecords(const std::vector<BYTE>& block, int* leftover = nullptr);
// The 14 texts of a record row: column 0 `label`, then the fields.
QStringList RowTexts(const QString& label, const _SnapData& data);
// The two rows of a record: its first and its latest occurrence.
std::vector<QStringList> RecordRows(const _SnapShot& shot);
// The order row: "故障代码:" and ten codes (most recent first); "-" for a
// code the block did not hold.
QStringList OrderRow(const std::vector<BYTE>& block);
// The order row before anything was read.
QStringList EmptyOrderRow();
// Column titles.
QStringList RecordTitles();
QStringList OrderTitles();

struct tagReadTimings {
  unsigned requestMs = 1000;
  unsigned notReadyPauseMs = 100;
  int notReadyTries = 12;
};

enum class ReadStatus { Ok, NotReady, ReadError, Empty, TooLong, Stopped, Offline };

struct tagBlockRead {
  ReadStatus status = ReadStatus::ReadError;
  std::uint32_t length = 0;  // what frame 0 said
  std::vector<BYTE> bytes;
  int notReadyAnswers = 0;
  QStringList log;  // the debug lines of the read
};

// Reads one block of a module (on the caller's thread); `stop` ends it
// after the frame in progress.
tagBlockRead ReadBlock(CDataSrvBase* srv, int module, int buffer, const std::atomic<bool>& stop,
                       const tagReadTimings& timings);

// The workbook of the two lists (sheet "故障信息表"): saved atomically as
// ".xlsx" (a ".xls" name becomes ".xlsx"); false with a reason.
bool ExportWorkbook(const QString& path, const QString& moduleText, const std::vector<QStringList>& recordRows,
                    const QStringList& orderRow, QString* savedPath, QString* error);

}  // namespace kelqlog

// What the oscilloscopes of devices of modules add around the wave file:
// the channel-id pre-reader (only the channel block of a file), the check
// of a typed file name, and a free name for an automatic save.
#pragma once

#include <QString>
#include <vector>

namespace nwavetext {
enum : int { kNameEmpty = 1034, kNameExists = 1035, kOverwrite = 1037, kSaved = 1038, kBadName = 43600 };
}

// The ids of a wave file's channel lines (line 9 holds their count, lines
// 10 on one "name,id," each). 1 and `ids` filled; 0 with `errorText` the
// language text: 764 not a ".csv" path, 768 a malformed or unreadable
// channel block or a count outside 1..2000 (nothing is allocated for a
// count the file cannot hold).
int ReadWaveChannelIds(const QString& path, std::vector<int>& ids, int& errorText);

// The path of a name typed into the file-name dialog: trimmed, in `folder`,
// with ".csv" added unless the name ends with it in any case. 0 with
// `errorText`: 1034 empty, 43600 a name holding a path separator or "..",
// 1035 the file exists.
int MakeWaveFilePath(const QString& folder, const QString& typed, QString& path, int& errorText);

// The automatic save's name at the local time in `folder`; when a file of
// that name exists (two full graphs within one second), "-1", "-2" ... are
// added before ".csv" until the name is free.
QString UniqueAutoSaveWaveFileName(const QString& folder);

// For fuzz targets whose reader takes a file: the input written to a file of
// the given name in a scratch folder of the process (replaced each input).
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

// The scratch folder (made once, removed at exit).
QString FuzzFolder();
// Writes the bytes to FuzzFolder()/name and returns the path.
QString FuzzFile(const std::uint8_t* data, std::size_t size, const QString& name);

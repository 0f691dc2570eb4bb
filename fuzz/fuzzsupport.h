// What every fuzz target shares: a quiet log that still formats every line
// and dump (so a bad format is found too), and a check that stops the run.
#pragma once

#include <cstddef>
#include <cstdint>

// Sends the log to /dev/null at the dump level; call once per process.
void FuzzQuietLog();

// Ends the run at once when `ok` is false (an invariant of the code under test broke).
void FuzzCheck(bool ok, const char* what);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

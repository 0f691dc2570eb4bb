// A quick, unseeded hash of short texts (code numbers such as "H02-00") for
// lookup tables of a definition: FNV-1a over the UTF-16 code units with a
// final mix. QHash's seeded string hash costs several times more for such keys.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline std::size_t HashText(std::u16string_view s) {
  std::uint64_t h = 0xcbf29ce484222325ULL;              // FNV-1a offset basis
  for (char16_t c : s) h = (h ^ c) * 0x100000001b3ULL;  // FNV-1a prime
  h ^= h >> 29;                                         // spread the low bits an index mask keeps
  h *= 0xbf58476d1ce4e5b9ULL;
  return static_cast<std::size_t>(h ^ (h >> 32));
}

inline std::u16string_view TextView(const QString& s) {
  return {reinterpret_cast<const char16_t*>(s.constData()), static_cast<std::size_t>(s.size())};
}

// For std::unordered_map keys of QString or std::u16string_view.
struct TextHash {
  std::size_t operator()(const QString& s) const noexcept { return HashText(TextView(s)); }
  std::size_t operator()(std::u16string_view s) const noexcept { return HashText(s); }
};

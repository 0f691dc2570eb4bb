// The structure of a legacy (.xls) workbook: the compound file, then the
// BIFF records of its Workbook stream (see xlscheck.h).
#include "xlscheck.h"

#include <algorithm>
#include <set>
#include <vector>

#include "office/workbook.h"

namespace office {

namespace {

using Why = QString;  // empty: the part checked holds

// ---- the compound file --------------------------------------------------------------------

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
// A directory link with this value leads nowhere; any other value has to be the index of an entry.
constexpr quint32 kNoEntry = 0xFFFFFFFF;
constexpr int kHeaderBytes = 512;
constexpr int kHeaderDifatEntries = 109;
constexpr int kEntryBytes = 128;
constexpr int kNameBytes = 64;
constexpr quint32 kMiniSectorBytes = 64;
// A stream below this size lies in 64-byte mini sectors, one of this size or more in ordinary
// sectors.
constexpr quint32 kMiniStreamCutoff = 4096;
constexpr int kStorageEntry = 1, kStreamEntry = 2, kRootEntry = 5;

// Little-endian, put together byte by byte, so neither the alignment of p nor the byte order of
// the machine matters. The caller makes sure that the bytes are there.
quint16 U16(const uchar* p) { return static_cast<quint16>(p[0] | p[1] << 8); }
quint32 U32(const uchar* p) {
  // Widened before the shift: a byte of 0x80 or more shifted by 24 would reach the sign bit of an
  // int.
  return static_cast<quint32>(p[0]) | static_cast<quint32>(p[1]) << 8 | static_cast<quint32>(p[2]) << 16 |
         static_cast<quint32>(p[3]) << 24;
}

// One directory entry. For a stream, start is a sector or mini sector number, depending on the
// size.
struct tagEntry {
  QString name;
  int type = 0;
  quint32 start = 0;
  quint32 size = 0;
};

// Reads the container in place. Open has to succeed before Entries or ReadStream are used, since
// it fills the tables they rest on. It works bottom up: header, FAT, directory, mini stream.
class CCompoundFile {
 public:
  // Keeps a pointer into the file's bytes, not a copy, so the array has to outlive this object
  // unchanged.
  explicit CCompoundFile(const QByteArray& file)
      : data_(reinterpret_cast<const uchar*>(file.constData())), size_(file.size()) {}

  Why Open();
  const std::vector<tagEntry>& Entries() const { return entries_; }
  // The stream of an entry, its chains checked; `out` holds exactly its bytes.
  Why ReadStream(const tagEntry& entry, QByteArray* out) const;

 private:
  // The header takes up the first sector's space, so sector 0 begins one sector in: with 512
  // bytes, sector 2 is at byte 1536. There is no bounds check here; callers first make sure that
  // id is below sectors_.
  const uchar* Sector(quint32 id) const { return data_ + (static_cast<qint64>(id) + 1) * sectorBytes_; }
  // The sectors of the chain from `start` in `table`, every one below
  // `count`, ending in an end-of-chain mark.
  static Why Chain(const std::vector<quint32>& table, quint32 start, quint32 count, const QString& what,
                   std::vector<quint32>* out);
  Why ReadFat();
  Why ReadDirectory();
  Why ReadMiniStream();

  const uchar* data_;
  qint64 size_;
  qint64 sectorBytes_ = 512;
  quint32 sectors_ = 0;  // whole sectors in the file after the header
  bool version4_ = false;
  // Each table gives, at a sector's index, the number of the sector that follows it in its chain.
  std::vector<quint32> fat_, miniFat_;
  std::vector<tagEntry> entries_;
  QByteArray miniStream_;  // the root entry's stream: the mini sectors
};

// The table is a linked list: if start is 5, table[5] is 9 and table[9] is the end mark, the
// result is 5, 9. A start that is the end mark gives an empty chain and no error; the caller
// decides whether that is allowed.
Why CCompoundFile::Chain(const std::vector<quint32>& table, quint32 start, quint32 count, const QString& what,
                         std::vector<quint32>* out) {
  out->clear();
  quint32 at = start;
  while (at != kEndOfChain) {
    // The test against count keeps Sector within the file, the one against the table's size keeps
    // the lookup below within the table. Other special marks are huge numbers and fail here too.
    if (at >= count || at >= table.size())
      return QStringLiteral("the %1 goes to sector %2, which the file does not have").arg(what).arg(at);
    // A chain without repeats has at most count sectors, so a longer one must have come back to a
    // sector it already passed.
    if (out->size() >= count) return QStringLiteral("the %1 runs in a circle").arg(what);
    out->push_back(at);
    at = table[at];
  }
  return {};
}

Why CCompoundFile::Open() {
  // The header fields read below all lie within these 512 bytes.
  if (size_ < kHeaderBytes) return QStringLiteral("the file is shorter than a compound file's header");
  const uchar* h = data_;
  static const uchar kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (!std::equal(kSignature, kSignature + 8, h)) return QStringLiteral("no compound file signature");
  if (U16(h + 28) != 0xFFFE) return QStringLiteral("the compound file's byte order mark is wrong");
  const quint16 major = U16(h + 26);
  const quint16 shift = U16(h + 30);
  // Just two pairs are taken: version 3 with 512-byte sectors and version 4 with 4096-byte
  // sectors.
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)))
    return QStringLiteral("a sector size of 2^%1 bytes in a version %2 compound file").arg(shift).arg(major);
  version4_ = major == 4;
  sectorBytes_ = qint64(1) << shift;
  if (U16(h + 32) != 6) return QStringLiteral("a mini sector size of 2^%1 bytes (64 expected)").arg(U16(h + 32));
  if (U32(h + 56) != kMiniStreamCutoff) return QStringLiteral("a mini stream cutoff of %1 bytes").arg(U32(h + 56));
  // A version 4 header fills 4096 bytes. A shorter file would make the sector count below -1,
  // which turns into a huge unsigned number.
  if (size_ < sectorBytes_) return QStringLiteral("the file is shorter than its header sector");
  // A partial sector at the end is not counted, so each id below sectors_ names a sector wholly in
  // the file: 10752 bytes in sectors of 512 are 21, less the header 20.
  sectors_ = static_cast<quint32>(std::min<qint64>(size_ / sectorBytes_ - 1, 0x7FFFFFFF));
  // The order matters: the directory is found through the FAT, and the mini stream through both
  // the FAT and the root entry.
  if (Why why = ReadFat(); !why.isEmpty()) return why;
  if (Why why = ReadDirectory(); !why.isEmpty()) return why;
  return ReadMiniStream();
}

// Collects the numbers of the FAT's own sectors, the first 109 from the header and the rest from
// the DIFAT sectors, then joins their contents into fat_. With 300 FAT sectors, 109 come from the
// header, 127 from a first 512-byte DIFAT sector and 64 from a second.
Why CCompoundFile::ReadFat() {
  const uchar* h = data_;
  const quint32 fatSectors = U32(h + 44);
  const quint32 difatStart = U32(h + 68);
  const quint32 difatSectors = U32(h + 72);
  // Bounding the count by the file's size also bounds the memory reserved for the table below.
  if (fatSectors == 0 || fatSectors > sectors_)
    return QStringLiteral("the header counts %1 FAT sectors in a file of %2 sectors").arg(fatSectors).arg(sectors_);
  if (difatSectors > sectors_) return QStringLiteral("the header counts %1 DIFAT sectors").arg(difatSectors);
  std::vector<quint32> fatIds;
  for (int i = 0; i < kHeaderDifatEntries && fatIds.size() < fatSectors; ++i) fatIds.push_back(U32(h + 76 + 4 * i));
  // The last four bytes of a DIFAT sector hold the number of the next one, which leaves 127
  // entries in 512 bytes.
  const quint32 perDifat = static_cast<quint32>(sectorBytes_ / 4 - 1);
  quint32 difat = difatStart;
  std::set<quint32> seen;
  for (quint32 n = 0; fatIds.size() < fatSectors; ++n) {
    // Three ways to run dry: more DIFAT sectors needed than the header counts, a link out of the
    // file, or a link back to one already read.
    if (n >= difatSectors || difat >= sectors_ || !seen.insert(difat).second)
      return QStringLiteral("the DIFAT does not list the %1 FAT sectors the header counts").arg(fatSectors);
    const uchar* s = Sector(difat);
    for (quint32 i = 0; i < perDifat && fatIds.size() < fatSectors; ++i) fatIds.push_back(U32(s + 4 * i));
    difat = U32(s + 4 * perDifat);
  }
  fat_.clear();
  fat_.reserve(fatIds.size() * static_cast<size_t>(sectorBytes_ / 4));
  for (quint32 id : fatIds) {
    // The ids were gathered unchecked; this test has to come before Sector.
    if (id >= sectors_) return QStringLiteral("a FAT sector (%1) lies outside the file").arg(id);
    const uchar* s = Sector(id);
    for (qint64 i = 0; i < sectorBytes_ / 4; ++i) fat_.push_back(U32(s + 4 * i));
  }
  return {};
}

// Follows the directory's chain and cuts each sector into 128-byte entries, 4 in a sector of 512
// bytes and 32 in one of 4096. Unused entries are kept as well, so that an entry's place in
// entries_ is the index that links use.
Why CCompoundFile::ReadDirectory() {
  std::vector<quint32> chain;
  if (Why why = Chain(fat_, U32(data_ + 48), sectors_, QStringLiteral("directory's chain"), &chain); !why.isEmpty())
    return why;
  if (chain.empty()) return QStringLiteral("the directory is empty");
  entries_.clear();
  const qint64 perSector = sectorBytes_ / kEntryBytes;
  // Known before the entries are read, so a link to a later entry can be checked at once.
  const quint32 count = static_cast<quint32>(chain.size() * static_cast<size_t>(perSector));
  for (quint32 id : chain) {
    for (qint64 k = 0; k < perSector; ++k) {
      const uchar* e = Sector(id) + k * kEntryBytes;
      const int index = static_cast<int>(entries_.size());
      const quint16 nameBytes = U16(e + kNameBytes);
      if (nameBytes > kNameBytes || nameBytes % 2 != 0)
        return QStringLiteral("directory entry %1 gives its name %2 bytes (64 at most)").arg(index).arg(nameBytes);
      tagEntry entry;
      entry.type = e[66];
      if (entry.type != 0 && entry.type != kStorageEntry && entry.type != kStreamEntry && entry.type != kRootEntry)
        return QStringLiteral("directory entry %1 is of unknown type %2").arg(index).arg(entry.type);
      // The root has to be entry 0 and may stand nowhere else; ReadMiniStream takes the first
      // entry as the root on the strength of this.
      if ((index == 0) != (entry.type == kRootEntry))
        return QStringLiteral("the directory's root entry is missing or repeated");
      if (entry.type != 0) {
        // The length includes the closing zero, so it is at least 2; testing that first keeps the
        // read from starting before the entry.
        if (nameBytes < 2 || U16(e + nameBytes - 2) != 0)
          return QStringLiteral("the name of directory entry %1 is not closed").arg(index);
        for (int link : {68, 72, 76}) {
          const quint32 to = U32(e + link);
          if (to != kNoEntry && to >= count)
            return QStringLiteral("directory entry %1 links to entry %2, which does not exist").arg(index).arg(to);
        }
        // Stops before the closing zero: "Book" has a length of 10 bytes, and c runs over 0, 2, 4
        // and 6.
        for (int c = 0; c + 2 < nameBytes; c += 2) entry.name += QChar(U16(e + c));
        entry.start = U32(e + 116);
        entry.size = U32(e + 120);
        // The size's high half: zero in a version 4 file, left undefined by old writers of version 3.
        if (version4_ && U32(e + 124) != 0)
          return QStringLiteral("directory entry %1 gives a stream of more than 4 GB").arg(index);
      }
      entries_.push_back(entry);
    }
  }
  return {};
}

// The miniFAT is itself stored as an ordinary chain, and the mini sectors are the contents of the
// root entry's stream. Both are loaded here so that ReadStream can serve small streams.
Why CCompoundFile::ReadMiniStream() {
  const quint32 miniFatStart = U32(data_ + 60);
  const quint32 miniFatSectors = U32(data_ + 64);
  std::vector<quint32> chain;
  if (Why why = Chain(fat_, miniFatStart, sectors_, QStringLiteral("miniFAT's chain"), &chain); !why.isEmpty())
    return why;
  // With no miniFAT the chain is empty and the header has to count 0.
  if (chain.size() != miniFatSectors)
    return QStringLiteral("the miniFAT has %1 sectors, the header counts %2").arg(chain.size()).arg(miniFatSectors);
  miniFat_.clear();
  for (quint32 id : chain) {
    for (qint64 i = 0; i < sectorBytes_ / 4; ++i) miniFat_.push_back(U32(Sector(id) + 4 * i));
  }
  const tagEntry& root = entries_.front();
  // Without a mini stream miniStream_ stays empty, and a small stream that is not empty then fails
  // in Chain.
  if (root.size == 0) return {};
  if (root.size > static_cast<quint64>(size_)) return QStringLiteral("the mini stream is larger than the file");
  tagEntry whole = root;
  // The root's type makes ReadStream use the FAT even for fewer than 4096 bytes; otherwise it
  // would look for the mini stream inside itself.
  whole.type = kRootEntry;
  return ReadStream(whole, &miniStream_);
}

// Copies the sectors of the chain one after another and cuts the padding of the last one. On an
// error found in the chain, out is left empty.
Why CCompoundFile::ReadStream(const tagEntry& entry, QByteArray* out) const {
  out->clear();
  if (entry.size == 0) return {};  // no sector (some writers leave its start at 0)
  // A stream of 4095 bytes takes 64 mini sectors; one of 4096 bytes takes 8 sectors of 512.
  const bool mini = entry.type == kStreamEntry && entry.size < kMiniStreamCutoff;
  const quint64 unit = mini ? kMiniSectorBytes : static_cast<quint64>(sectorBytes_);
  // Rounds up: 1000 bytes in units of 64 need 16. The sum is made in 64 bits, as a size near 4 GB
  // would wrap in 32.
  const quint64 need = (static_cast<quint64>(entry.size) + unit - 1) / unit;
  const QString what = QStringLiteral("chain of stream \"%1\"").arg(entry.name);
  std::vector<quint32> chain;
  // Counts whole mini sectors only, so each copy of 64 bytes below stays inside miniStream_.
  const quint32 miniCount = static_cast<quint32>(miniStream_.size() / kMiniSectorBytes);
  if (Why why = mini ? Chain(miniFat_, entry.start, miniCount, what, &chain)
                     : Chain(fat_, entry.start, sectors_, what, &chain);
      !why.isEmpty()) {
    return why;
  }
  // A chain longer or shorter than the size says would have a reader fill
  // a buffer of the size from more sectors than it holds, or from too few.
  if (chain.size() != need)
    return QStringLiteral("stream \"%1\" of %2 bytes has a chain of %3 sectors")
        .arg(entry.name)
        .arg(entry.size)
        .arg(chain.size());
  // Reserved only now that the chain is known to have this many sectors, so a false size in the
  // directory cannot ask for more than the file backs.
  out->reserve(static_cast<qsizetype>(need * unit));
  for (quint32 id : chain) {
    if (mini) out->append(miniStream_.constData() + static_cast<qsizetype>(id) * kMiniSectorBytes, kMiniSectorBytes);
    else out->append(reinterpret_cast<const char*>(Sector(id)), static_cast<qsizetype>(sectorBytes_));
  }
  out->truncate(static_cast<qsizetype>(entry.size));
  return {};
}

// ---- the BIFF records of the Workbook stream ---------------------------------------------------

constexpr quint16 kBof = 0x0809, kEof = 0x000A, kContinue = 0x003C, kCodePage = 0x0042, kFilePass = 0x002F;
constexpr quint16 kBoundSheet = 0x0085, kSst = 0x00FC, kFormat = 0x041E, kXf = 0x00E0, kDimension = 0x0200;
constexpr quint16 kNumber = 0x0203, kRk = 0x027E, kMulRk = 0x00BD, kLabel = 0x0204, kLabelSst = 0x00FD;
constexpr quint16 kRString = 0x00D6, kBoolErr = 0x0205, kBlank = 0x0201, kMulBlank = 0x00BE, kFormula = 0x0006;
constexpr quint16 kString = 0x0207;
// Longer contents are carried on in CONTINUE records; Split refuses a record that claims more.
constexpr int kMaxRecordBytes = 8224;
constexpr quint16 kBiff8 = 0x0600, kBiff5 = 0x0500;
// Option bits of a BIFF8 string: two-byte characters, an extension block, formatting runs.
constexpr quint8 kHighByte = 0x01, kExtString = 0x04, kRichString = 0x08;
// What FreeXL keeps of a sheet's cell, at least: a sheet's dimensions are
// refused when its cells would need more than a workbook may take.
constexpr qint64 kCellBytes = 16;

// The code pages FreeXL converts (and the C library's iconv knows).
bool KnownCodePage(quint16 page) {
  static const quint16 kPages[] = {367,  437,  720,  737,  775,  850,  852,  855,  857,   858,   860,  861,  862,
                                   863,  864,  865,  866,  869,  874,  932,  936,  949,   950,   1200, 1250, 1251,
                                   1252, 1253, 1254, 1255, 1256, 1257, 1258, 1361, 10000, 32768, 32769};
  return std::find(std::begin(kPages), std::end(kPages), page) != std::end(kPages);
}

// Points into the stream's bytes without owning them. The length leaves out the four header bytes,
// and `at` is kept for messages and for matching sheet offsets.
struct tagRecord {
  qsizetype at = 0;  // of the header
  quint16 type = 0;
  const uchar* data = nullptr;
  int length = 0;
};

// Splits the stream into records, then walks them once, checking the shape of each before its
// place and its references. The counts and offsets gathered on the way are not reset, so each
// stream needs an object of its own.
class CBiffCheck {
 public:
  Why Run(const QByteArray& stream);

 private:
  Why Split(const QByteArray& stream);
  // What a record must hold, wherever it stands.
  Why Shape(const tagRecord& r) const;
  static bool IsCell(quint16 type);
  // The columns a cell record fills.
  static int Columns(const tagRecord& r);
  // A string of a record at `offset`: BIFF8 with a `countBytes`-byte count,
  // its option flags and characters; BIFF5 a count and 8-bit characters.
  Why RecordString(const tagRecord& r, int offset, int countBytes, const char* what) const;
  // The shared strings: the SST record at `i` and the CONTINUE records after it.
  Why SharedStrings(size_t i);
  // The records that matter in any substream: the code page, a password.
  static Why Anywhere(const tagRecord& r);
  Why Where(const tagRecord& r, const QString& why) const {
    return QStringLiteral("the record 0x%1 at byte %2 of the Workbook stream: %3")
        .arg(r.type, 4, 16, QLatin1Char('0'))
        .arg(r.at)
        .arg(why);
  }

  std::vector<tagRecord> records_;
  // Taken from the first BOF before any shape is checked, because field widths and string layouts
  // depend on it.
  quint16 version_ = kBiff8;
  quint32 sharedStrings_ = 0;
  bool haveSst_ = false;
  int xfCount_ = 0;
  // Where the globals say the sheets begin. They point forward in the stream, so they are compared
  // with bofs_ after the last record.
  std::vector<quint32> sheetOffsets_;
  std::set<qsizetype> bofs_;
};

// A record is a type and a length of two bytes each, then the contents: a length of 8 moves `at`
// on by 12. Four zero bytes read as an empty record of type 0, so zero padding at the end passes.
Why CBiffCheck::Split(const QByteArray& stream) {
  const auto* s = reinterpret_cast<const uchar*>(stream.constData());
  const qsizetype size = stream.size();
  qsizetype at = 0;
  while (size - at >= 4) {
    tagRecord r;
    r.at = at;
    r.type = U16(s + at);
    r.length = U16(s + at + 2);
    // The length is tested against what is left before data is set, so later checks can rely on
    // r.length alone.
    if (r.length > kMaxRecordBytes || r.length > size - at - 4)
      return QStringLiteral("the record at byte %1 of the Workbook stream claims %2 bytes; %3 remain")
          .arg(at)
          .arg(r.length)
          .arg(size - at - 4);
    r.data = s + at + 4;
    records_.push_back(r);
    at += 4 + r.length;
  }
  for (; at < size; ++at) {
    // Fewer than four bytes remain here, too few for a header; zeros are taken as padding.
    if (s[at] != 0) return QStringLiteral("the Workbook stream ends in part of a record");
  }
  return {};
}

// Adds up the bytes before the characters, then the characters, and compares the sum with the
// record's length. A BIFF8 sheet name of four 8-bit characters at offset 6 needs 6 + 1 + 1 + 4 =
// 12 bytes.
Why CBiffCheck::RecordString(const tagRecord& r, int offset, int countBytes, const char* what) const {
  if (offset + countBytes > r.length) return Where(r, QStringLiteral("the %1 is cut off").arg(what));
  const int count = countBytes == 1 ? r.data[offset] : U16(r.data + offset);
  int at = offset + countBytes;
  int charBytes = 1;
  if (version_ == kBiff8) {
    if (at + 1 > r.length) return Where(r, QStringLiteral("the %1 is cut off").arg(what));
    const quint8 flags = r.data[at++];
    charBytes = flags & kHighByte ? 2 : 1;
    // The number of runs and the size of the extension stand between the flags and the characters,
    // so they move the characters' start.
    if (flags & kRichString) at += 2;
    if (flags & kExtString) at += 4;
  }
  if (static_cast<qint64>(at) + static_cast<qint64>(count) * charBytes > r.length)
    return Where(r, QStringLiteral("the %1 of %2 characters runs past its record").arg(what).arg(count));
  return {};
}

// Walks the strings with a cursor made of part, the segment, and at, the byte in it. Strings may
// run across segments, but the fields of a string's header may not. The count in the record has to
// match the strings found, since cells refer to them by index.
Why CBiffCheck::SharedStrings(size_t i) {
  const tagRecord& sst = records_[i];
  if (sst.length < 8) return Where(sst, QStringLiteral("the shared strings' counts are cut off"));
  // The record and its continuations, each a segment of its own.
  std::vector<const tagRecord*> parts{&sst};
  for (size_t k = i + 1; k < records_.size() && records_[k].type == kContinue; ++k) parts.push_back(&records_[k]);
  size_t part = 0;
  // The strings begin after the two four-byte counts; in a continuation they begin at byte 0.
  int at = 8;
  const auto left = [&] { return parts[part]->length - at; };
  const auto next = [&]() -> bool {
    if (++part >= parts.size()) return false;
    at = 0;
    return true;
  };
  // Bytes that may run on into the next segments (rich runs, extensions).
  const auto skip = [&](qint64 bytes) -> bool {
    while (bytes > 0) {
      // Moves on only when bytes are still wanted, so a block that ends exactly with its segment
      // leaves the cursor there.
      if (left() == 0 && !next()) return false;
      const int step = static_cast<int>(std::min<qint64>(bytes, left()));
      at += step;
      bytes -= step;
    }
    return true;
  };
  const quint32 count = U32(sst.data + 4);
  for (quint32 n = 0; n < count; ++n) {
    // A string may begin in a new segment. When the segments run out, the loop ends and the
    // comparison of counts below reports it.
    if (left() == 0 && !next()) break;
    if (left() < 3) return Where(sst, QStringLiteral("shared string %1's header is cut off").arg(n));
    const tagRecord& r = *parts[part];
    int chars = U16(r.data + at);
    quint8 flags = r.data[at + 2];
    at += 3;
    qint64 runs = 0, ext = 0;
    // The run count comes before the extension size, and both come before the characters; the
    // order of these two reads follows that layout.
    if (flags & kRichString) {
      if (left() < 2) return Where(sst, QStringLiteral("shared string %1's header is cut off").arg(n));
      runs = U16(r.data + at);
      at += 2;
    }
    if (flags & kExtString) {
      if (left() < 4) return Where(sst, QStringLiteral("shared string %1's header is cut off").arg(n));
      ext = U32(r.data + at);
      at += 4;
    }
    // Takes what fits in each segment. Ten two-byte characters with 12 bytes left give 6 here and
    // 4 from the next record.
    while (chars > 0) {
      if (left() == 0) {
        // The characters go on in the next record, after an option byte of their own.
        if (!next() || left() < 1) return Where(sst, QStringLiteral("shared string %1 is cut off").arg(n));
        // The new byte may change the character width in the middle of a string. The rich and
        // extension bits were read already and are not looked at again.
        flags = parts[part]->data[at++];
      }
      const int charBytes = flags & kHighByte ? 2 : 1;
      const int take = std::min(chars, left() / charBytes);
      // One byte left for a two-byte character gives 0; without this test the loop would not
      // advance.
      if (take == 0) return Where(sst, QStringLiteral("shared string %1 splits a character").arg(n));
      at += take * charBytes;
      chars -= take;
    }
    // A run takes four bytes, so 3 runs and an extension of 20 bytes skip 32.
    if (!skip(4 * runs + ext)) return Where(sst, QStringLiteral("shared string %1's formatting is cut off").arg(n));
    // Raised only after a string is complete, so it counts strings read to their end.
    sharedStrings_ = n + 1;
  }
  if (sharedStrings_ != count)
    return Where(sst, QStringLiteral("%1 shared strings are counted, %2 are there").arg(count).arg(sharedStrings_));
  return {};
}

// Called from Shape, so it applies even to records between substreams, which Run otherwise passes
// over.
Why CBiffCheck::Anywhere(const tagRecord& r) {
  if (r.type == kFilePass) return QStringLiteral("the workbook is protected by a password");
  if (r.type == kCodePage) {
    if (r.length < 2) return QStringLiteral("the code page is cut off");
    if (!KnownCodePage(U16(r.data))) return QStringLiteral("code page %1 is not supported").arg(U16(r.data));
  }
  return {};
}

// Follows the substreams by depth: the first at the outer level holds the workbook's globals, each
// later one is a sheet. Cells are checked against what came before them, so formats and shared
// strings have to be in the globals and the dimensions ahead of the cells.
Why CBiffCheck::Run(const QByteArray& stream) {
  if (Why why = Split(stream); !why.isEmpty()) return why;
  if (records_.empty() || records_[0].type != kBof || records_[0].length < 8)
    return QStringLiteral("the Workbook stream does not begin with a BIFF5 or BIFF8 BOF record");
  version_ = U16(records_[0].data);
  if (version_ != kBiff8 && version_ != kBiff5)
    return QStringLiteral("BIFF version 0x%1 (BIFF5 and BIFF8 are read)").arg(version_, 4, 16, QLatin1Char('0'));
  // FreeXL takes a record for what its type says wherever it stands, so
  // every record is checked for its own shape first, then for its place.
  int depth = 0;
  int substream = -1;  // 0: the globals; then the sheets
  bool dimensions = false;
  quint32 firstRow = 0, endRow = 0, firstColumn = 0, endColumn = 0;
  for (size_t i = 0; i < records_.size(); ++i) {
    const tagRecord& r = records_[i];
    // Comes before any field is read: the fixed offsets used below rest on the minimum lengths
    // that Shape demands.
    if (Why why = Shape(r); !why.isEmpty()) return why;
    if (r.type == kBof) {
      if (U16(r.data) != version_) return Where(r, QStringLiteral("a substream of another BIFF version"));
      // Only a BOF at the outer level starts a new sheet. One nested in a sheet, as for a chart,
      // leaves the sheet's number and dimensions as they are.
      if (depth == 0) {
        ++substream;
        dimensions = false;
      }
      if (++depth > 2) return Where(r, QStringLiteral("substreams nested too deep"));
      bofs_.insert(r.at);
      continue;
    }
    if (depth == 0) {
      if (r.type == kEof) return Where(r, QStringLiteral("an end of a substream that did not begin"));
      continue;  // between substreams: nothing is read
    }
    if (r.type == kEof) {
      --depth;
      continue;
    }
    const bool globals = substream == 0;
    if (r.type == kBoundSheet || r.type == kSst || r.type == kFormat || r.type == kXf || r.type == kCodePage) {
      // Nested substreams are refused here as well, even inside the globals.
      if (!globals || depth > 1) return Where(r, QStringLiteral("a record of the workbook's globals out of place"));
    } else if (IsCell(r.type) || r.type == kDimension) {
      if (globals) return Where(r, QStringLiteral("a cell among the workbook's globals"));
    }
    switch (r.type) {
      case kBoundSheet: sheetOffsets_.push_back(U32(r.data)); break;
      case kSst:
        // BIFF5 keeps its texts in the cells, so the table belongs to BIFF8, and there only once.
        if (version_ != kBiff8 || haveSst_) return Where(r, QStringLiteral("shared strings out of place"));
        haveSst_ = true;
        if (Why why = SharedStrings(i); !why.isEmpty()) return why;
        break;
      case kXf: ++xfCount_; break;
      case kDimension: {
        if (dimensions) return Where(r, QStringLiteral("the sheet's dimensions are given twice"));
        dimensions = true;
        const bool wide = version_ == kBiff8;
        // BIFF8 gives rows in four bytes and BIFF5 in two, which also moves the columns from
        // offset 4 to 8.
        firstRow = wide ? U32(r.data) : U16(r.data);
        endRow = wide ? U32(r.data + 4) : U16(r.data + 2);
        firstColumn = U16(r.data + (wide ? 8 : 4));
        endColumn = U16(r.data + (wide ? 10 : 6));
        // The end values are one past the last row and column, so 65536 and 256 are allowed and
        // equal first and end values mean an empty sheet.
        if (firstRow > endRow || firstColumn > endColumn || endRow > 65536 || endColumn > 256)
          return Where(r, QStringLiteral("the sheet's dimensions are impossible"));
        // Counted from row 0 and column 0, not from the first used cell: a full sheet is 65536 *
        // 256 * 16 bytes, or 256 MB. The product is made in 64 bits.
        if (static_cast<qint64>(endRow) * endColumn * kCellBytes > kMaxWorkbookBytes)
          return Where(r, QStringLiteral("the sheet's dimensions need more memory than a workbook may take"));
        break;
      }
      default: break;
    }
    // A STRING record holds the text result of a formula and has no row, column or format of its
    // own to check.
    if (!IsCell(r.type) || r.type == kString) continue;
    // A cell: inside the sheet's dimensions, of a cell format and (a shared
    // text) of a shared string that exist.
    if (!dimensions) return Where(r, QStringLiteral("a cell before the sheet's dimensions"));
    const int columns = Columns(r);
    const quint32 row = U16(r.data);
    const quint32 column = U16(r.data + 2);
    // Column 2 with 3 cells fills columns 2 to 4, so endColumn has to be at least 5.
    if (row < firstRow || row >= endRow || column < firstColumn || column + columns > endColumn)
      return Where(r, QStringLiteral("the cell at row %1, column %2 lies outside the sheet's dimensions")
                          .arg(row + 1)
                          .arg(column + 1));
    // The step from one format index to the next: in a MULRK record each is followed by a
    // four-byte value, in a MULBLANK record by nothing.
    const int each = r.type == kMulRk ? 6 : 2;
    for (int c = 0; c < columns; ++c) {
      const int at = r.type == kMulRk || r.type == kMulBlank ? 4 + c * each : 4;
      // The formats stand in the globals, which come first, so the count is complete by the time a
      // cell is met.
      if (U16(r.data + at) >= xfCount_) return Where(r, QStringLiteral("a cell format that does not exist"));
    }
    // The index follows the row, column and format. It counts from 0, so it has to be below the
    // number of strings.
    if (r.type == kLabelSst && (!haveSst_ || U32(r.data + 6) >= sharedStrings_))
      return Where(r, QStringLiteral("a shared string that does not exist"));
  }
  // A negative or zero substream number here means that no sheet followed the globals.
  if (depth != 0 || substream < 1) return QStringLiteral("a substream of the workbook has no end (EOF record)");
  for (quint32 offset : sheetOffsets_) {
    // Matches exact byte positions of BOF records, so an offset into the middle of a record is
    // refused.
    if (!bofs_.count(static_cast<qsizetype>(offset)))
      return QStringLiteral("a sheet is said to begin at byte %1, where no substream begins").arg(offset);
  }
  return {};
}

bool CBiffCheck::IsCell(quint16 type) {
  switch (type) {
    case kNumber:
    case kRk:
    case kMulRk:
    case kLabel:
    case kLabelSst:
    case kRString:
    case kBoolErr:
    case kBlank:
    case kMulBlank:
    case kFormula:
    case kString: return true;
    default: return false;
  }
}

// Row, first column and last column take 6 bytes together; the rest is cells. A MULRK record of 24
// bytes has (24 - 6) / 6 = 3. The division is exact only for lengths that Shape has accepted.
int CBiffCheck::Columns(const tagRecord& r) {
  if (r.type == kMulRk) return (r.length - 6) / 6;
  if (r.type == kMulBlank) return (r.length - 6) / 2;
  return 1;
}

// Demands the bytes that Run and SharedStrings read at fixed offsets, and that strings end inside
// their record. Types not listed pass unchecked.
Why CBiffCheck::Shape(const tagRecord& r) const {
  const auto least = [&](int bytes) -> Why {
    return r.length < bytes ? Where(r, QStringLiteral("cut off at %1 bytes").arg(r.length)) : Why();
  };
  switch (r.type) {
    case kBof: return least(8);
    case kFilePass:
    case kCodePage: return Anywhere(r);
    case kBoundSheet: {
      // Makes sure that the byte with the name's length, read next, is there.
      if (Why why = least(8); !why.isEmpty()) return why;
      if (r.data[6] == 0) return Where(r, QStringLiteral("a sheet without a name"));
      return RecordString(r, 6, 1, "sheet name");
    }
    case kSst: return least(8);
    // The number format's count has two bytes in BIFF8 and one in BIFF5.
    case kFormat: return RecordString(r, 2, version_ == kBiff8 ? 2 : 1, "number format");
    case kXf: return least(4);
    case kDimension: return least(version_ == kBiff8 ? 14 : 10);
    case kNumber: return least(14);
    case kRk: return least(10);
    case kBoolErr: return least(8);
    case kBlank: return least(6);
    case kFormula: return least(20);
    case kLabelSst: return least(10);
    case kLabel:
    // The text starts after two bytes each for row, column and format.
    case kRString: return RecordString(r, 6, 2, "cell's text");
    case kString: return RecordString(r, 0, 2, "formula's text");
    case kMulRk:
    case kMulBlank: {
      const int each = r.type == kMulRk ? 6 : 2;
      // At least one cell and no partial one: the lengths 12, 18 and 24 fit a MULRK record, 20
      // does not.
      if (r.length < 6 + each || (r.length - 6) % each != 0)
        return Where(r, QStringLiteral("the cells' record has a length of %1").arg(r.length));
      // The last two bytes repeat the last column: with first column 2 and three cells it has to
      // be 4.
      if (U16(r.data + r.length - 2) != U16(r.data + 2) + Columns(r) - 1)
        return Where(r, QStringLiteral("the cells' last column does not match their count"));
      return {};
    }
    default: return {};
  }
}

}  // namespace

// An empty result means that the structure holds; otherwise it is the first problem found. The
// size limit comes first, before any table is built from the file.
QString CheckXlsStructure(const QByteArray& file) {
  if (file.size() > kMaxXlsFileBytes)
    return QStringLiteral("the file is larger than %1 MB").arg(kMaxXlsFileBytes / (1024 * 1024));
  CCompoundFile compound(file);
  if (Why why = compound.Open(); !why.isEmpty()) return why;
  bool found = false;
  for (const tagEntry& entry : compound.Entries()) {
    if (entry.type != kStreamEntry) continue;
    // Every stream's chain holds; the workbook's records are read as well.
    QByteArray stream;
    // Read for each stream, whatever its name, so a broken chain in an unrelated stream refuses
    // the file too.
    if (Why why = compound.ReadStream(entry, &stream); !why.isEmpty()) return why;
    // The entries are walked as a flat list, so a stream of either name counts wherever it hangs
    // in the directory tree.
    if (entry.name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) != 0 &&
        entry.name.compare(QLatin1String("Book"), Qt::CaseInsensitive) != 0) {
      continue;
    }
    found = true;
    // A fresh checker for each stream, as its counts carry over from one run to the next.
    if (Why why = CBiffCheck().Run(stream); !why.isEmpty()) return why;
  }
  if (!found) return QStringLiteral("the compound file holds no Workbook stream");
  return {};
}

}  // namespace office

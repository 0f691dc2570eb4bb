// Reading .xlsx: the package's parts through libzip, their XML streamed in
// pieces through expat, so that what a read takes is what it keeps
// (counted against kMaxWorkbookBytes), never what a part inflates to, and a
// workbook that needs more is refused as soon as that shows. Cells come out as
// the spreadsheet shows them: shared and inline texts as they are, numbers in
// the general format or in the cell's plain decimal format ("0.00", "0%"),
// booleans as TRUE/FALSE, errors as written. A part with a document type
// declaration is refused (no entity of it is ever expanded).
#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "office/officefiles.h"
#include "readbudget.h"
#include "zippart.h"

namespace office {

namespace {

constexpr int kGeneralFormat = 0;
constexpr int kRedRowColumns = 26;         // a red row: columns A to Z in a red font
constexpr qint64 kPieceBytes = 64 * 1024;  // inflated bytes handed to the XML reader at a time
// The longest stretch of a part between two '<' the reader is handed: a
// cell's text of kMaxCellChars, each written as a character reference, fits
// well. The XML reader holds such a stretch whole before it reports it.
constexpr qint64 kMaxStretchBytes = 1024 * 1024;

// Blanks alone are no text (as a cell's value or string reads).
bool IsBlank(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// One XML part of the package, streamed: each piece of the inflated part is
// handed to expat, and the elements and texts it reports are read one after
// the other (Next). Element and attribute names are compared by their local
// names (a prefix such as "x:" is dropped); depth 1 is the document element.
class CXmlPart {
 public:
  explicit CXmlPart(CZipPartReader* zip) : zip_(zip) {}
  ~CXmlPart() {
    if (parser_) XML_ParserFree(parser_);
  }
  CXmlPart(const CXmlPart&) = delete;
  CXmlPart& operator=(const CXmlPart&) = delete;

  // False when the part cannot be opened; `missing` tells a part the
  // package does not have.
  bool Open(const QString& part, QString* error, bool* missing = nullptr) {
    part_ = part;
    why_.clear();
    depth_ = 0;
    stretch_ = 0;
    overLimit_ = false;
    ended_ = false;
    ClearEvents();
    if (parser_) XML_ParserFree(parser_);
    parser_ = XML_ParserCreate(nullptr);  // the encoding the part declares (UTF-8 or UTF-16)
    if (!parser_) {
      if (error) *error = QStringLiteral("%1: no memory for the XML reader").arg(zip_->PackagePath());
      return false;
    }
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &CXmlPart::OnStart, &CXmlPart::OnEnd);
    XML_SetCharacterDataHandler(parser_, &CXmlPart::OnText);
    XML_SetStartDoctypeDeclHandler(parser_, &CXmlPart::OnDoctype);
    return zip_->OpenPart(part, error, missing);
  }

  // The next start or end of an element, or a piece of text; false at the
  // end of the document or on an error (Finished tells which).
  bool Next() {
    while (next_ >= events_.size()) {
      ClearEvents();
      if (ended_ || !Feed()) return false;
    }
    current_ = &events_[next_++];
    currentLocal_ = Local(View(current_->name));
    if (current_->kind == Event::Start) ++depth_;
    return true;
  }
  // After an end of an element has been handled.
  void Leave() { --depth_; }

  bool IsStart() const { return current_->kind == Event::Start; }
  bool IsEnd() const { return current_->kind == Event::End; }
  bool IsText() const { return current_->kind == Event::Text; }
  int Depth() const { return depth_; }
  bool Is(const char* local) const { return currentLocal_ == std::string_view(local); }
  // The piece of text (UTF-8): a text may come in several pieces.
  std::string_view Text() const { return View(current_->name); }

  // The attribute of that local name (any prefix), or a null text.
  QString Attribute(const char* local) const {
    const Span* value = FindAttribute(local);
    return value ? Utf16(*value) : QString();
  }
  // The same as it stands in the part (UTF-8); false when there is none.
  // The cells' own attributes are read so, without a text made of each.
  bool AttributeBytes(const char* local, std::string_view* value) const {
    const Span* found = FindAttribute(local);
    if (found) *value = View(*found);
    return found != nullptr;
  }
  bool HasAttribute(const char* local) const { return FindAttribute(local) != nullptr; }
  // A relationship id: an attribute "id" with a namespace prefix ("r:id").
  QString RelationshipId() const {
    for (std::size_t i = current_->firstAttribute; i < current_->endAttribute; ++i) {
      const std::string_view q = View(attributes_[i].name);
      if (q.find(':') != std::string_view::npos && Local(q) == "id") return Utf16(attributes_[i].value);
    }
    return {};
  }

  // True when the part went beyond what a sheet holds (not merely damaged).
  bool OverLimit() const { return overLimit_; }

  // True when the part was read to its end without a fault; else the reason.
  bool Finished(QString* error) const {
    if (why_.isEmpty() && ended_) return true;
    if (error) {
      const QString reason = why_.isEmpty() ? QStringLiteral("it ends early") : why_;
      *error = QStringLiteral("%1: %2 is damaged (%3)").arg(zip_->PackagePath(), part_, reason);
    }
    return false;
  }

 private:
  // A stretch of the arena: the events' names, texts and values.
  struct Span {
    std::size_t at = 0;
    std::size_t size = 0;
  };
  struct Event {
    enum Kind { Start, End, Text } kind = Start;
    Span name;  // the element's name, or the text
    std::size_t firstAttribute = 0, endAttribute = 0;
  };
  struct AttributeSpan {
    Span name, value;
    Span local;  // the name without its prefix
  };

  const Span* FindAttribute(const char* local) const {
    const std::string_view wanted(local);
    for (std::size_t i = current_->firstAttribute; i < current_->endAttribute; ++i) {
      if (View(attributes_[i].local) == wanted) return &attributes_[i].value;
    }
    return nullptr;
  }
  static std::string_view Local(std::string_view qualified) {
    const std::size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
  }
  std::string_view View(const Span& s) const { return std::string_view(arena_).substr(s.at, s.size); }
  QString Utf16(const Span& s) const { return QString::fromUtf8(arena_.data() + s.at, static_cast<qsizetype>(s.size)); }
  Span Keep(const char* data, std::size_t size) {
    const Span s{arena_.size(), size};
    arena_.append(data, size);
    return s;
  }
  void ClearEvents() {
    events_.clear();
    attributes_.clear();
    arena_.clear();
    next_ = 0;
    current_ = nullptr;
  }

  static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    auto* part = static_cast<CXmlPart*>(self);
    Event e;
    e.kind = Event::Start;
    e.name = part->Keep(name, std::strlen(name));
    e.firstAttribute = part->attributes_.size();
    for (const XML_Char** a = attributes; a && a[0]; a += 2) {
      AttributeSpan span;
      span.name = part->Keep(a[0], std::strlen(a[0]));
      const std::size_t prefix = part->View(span.name).size() - Local(part->View(span.name)).size();
      span.local = {span.name.at + prefix, span.name.size - prefix};
      span.value = part->Keep(a[1], std::strlen(a[1]));
      part->attributes_.push_back(span);
    }
    e.endAttribute = part->attributes_.size();
    part->events_.push_back(e);
  }
  static void XMLCALL OnEnd(void* self, const XML_Char* name) {
    auto* part = static_cast<CXmlPart*>(self);
    Event e;
    e.kind = Event::End;
    e.name = part->Keep(name, std::strlen(name));
    part->events_.push_back(e);
  }
  static void XMLCALL OnText(void* self, const XML_Char* text, int size) {
    auto* part = static_cast<CXmlPart*>(self);
    Event e;
    e.kind = Event::Text;
    e.name = part->Keep(text, static_cast<std::size_t>(size));
    part->events_.push_back(e);
  }
  // A document type declaration: refused before any entity of it is used.
  static void XMLCALL OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* part = static_cast<CXmlPart*>(self);
    part->why_ = QStringLiteral("a document type declaration");
    XML_StopParser(part->parser_, XML_FALSE);
  }

  // Hands the next piece of the part to expat; false when nothing more comes
  // (the end, or a fault).
  bool Feed() {
    const qint64 got = zip_->Read(piece_, kPieceBytes);
    if (got < 0) {
      why_ = QStringLiteral("it inflates to less than it announces");
      return false;
    }
    if (got > 0) {
      // The stretch since the last '<' (a text or a tag) must stay short.
      const char* last = nullptr;
      for (const char* p = piece_;
           (p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(piece_ + got - p)))); ++p)
        last = p;
      stretch_ = last ? piece_ + got - last : stretch_ + got;
      if (stretch_ > kMaxStretchBytes) {
        why_ = QStringLiteral("a text or an element is longer than a cell holds");
        overLimit_ = true;
        return false;
      }
    }
    const bool final = got == 0;
    if (XML_Parse(parser_, piece_, static_cast<int>(got), final ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      if (why_.isEmpty()) why_ = QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser_)));
      events_.clear();
      return false;
    }
    if (final) ended_ = true;
    return true;
  }

  CZipPartReader* zip_;
  XML_Parser parser_ = nullptr;
  QString part_;
  QString why_;
  int depth_ = 0;
  qint64 stretch_ = 0;
  bool overLimit_ = false;
  bool ended_ = false;
  std::string arena_;
  std::vector<Event> events_;
  std::vector<AttributeSpan> attributes_;
  std::size_t next_ = 0;
  const Event* current_ = nullptr;
  std::string_view currentLocal_;  // the current element's local name, or the text
  char piece_[kPieceBytes];
};

// A text collected from character data (UTF-8 pieces), refused when it
// grows beyond what a cell holds.
struct CTextCollector {
  std::string bytes;
  bool tooLong = false;
  void Add(std::string_view piece) {
    if (tooLong) return;
    // A character takes at most four bytes: the bound on characters is
    // checked exactly when the text is taken.
    if (bytes.size() + piece.size() > 4 * static_cast<std::size_t>(kMaxCellChars)) {
      tooLong = true;
      bytes.clear();
      return;
    }
    bytes += piece;
  }
  // The text (blanks alone are no text); false when it has more characters
  // than a cell holds.
  bool Take(QString* out) {
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    bytes.clear();
    if (text.size() > kMaxCellChars) {
      tooLong = true;
      return false;
    }
    *out = IsBlank(text) ? QString() : std::move(text);
    return true;
  }
  void Clear() { bytes.clear(); }
};

// A number as a cell's value writes it (an optional '-', digits, a point and
// an exponent), read without a text made of it; false for anything else,
// which the caller reads as text does (QString::toDouble).
bool PlainNumber(std::string_view bytes, double* value) {
  std::size_t i = bytes.size() && bytes[0] == '-' ? 1 : 0;
  std::size_t digits = 0;
  bool point = false;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9') ++digits;
    else if (c == '.' && !point) point = true;
    else break;
  }
  if (digits == 0) return false;
  if (i < bytes.size() && (bytes[i] == 'e' || bytes[i] == 'E')) {
    ++i;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) ++i;
    std::size_t expDigits = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != bytes.size()) return false;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), v);
  if (ec != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// A whole number of at most nine digits with an optional '-' (every row,
// style and index a writer writes); false for anything else, which the
// caller reads as text.
bool PlainInt(std::string_view bytes, long long* value) {
  const std::size_t sign = bytes.size() && bytes[0] == '-' ? 1 : 0;
  if (bytes.size() == sign || bytes.size() - sign > 9) return false;
  long long v = 0;
  for (std::size_t i = sign; i < bytes.size(); ++i) {
    if (bytes[i] < '0' || bytes[i] > '9') return false;
    v = v * 10 + (bytes[i] - '0');
  }
  *value = sign ? -v : v;
  return true;
}

// Resolves a relationship target against the folder of the part that names it.
QString ResolveTarget(const QString& base, const QString& target) {
  if (target.startsWith(u'/')) return target.mid(1);
  QString folder = base.left(base.lastIndexOf(u'/') + 1);
  QStringList parts = (folder + target).split(u'/');
  QStringList out;
  for (const QString& p : parts) {
    if (p == QLatin1String("..")) {
      if (!out.isEmpty()) out.removeLast();
    } else if (p != QLatin1String(".") && !p.isEmpty()) {
      out.append(p);
    }
  }
  return out.join(u'/');
}

// A number format: the general one, or a plain decimal one ("0", "0.00",
// "#,##0.0", with "%" for per cent). Anything else shows as general.
struct NumberFormat {
  bool general = true;
  int decimals = 0;
  bool percent = false;
  bool grouping = false;
};

NumberFormat ParseFormatCode(const QString& code) {
  NumberFormat f;
  if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) return f;
  const QString first = code.section(u';', 0, 0);
  bool afterPoint = false;
  for (QChar ch : first) {
    if (ch == u'0' || ch == u'#') {
      if (afterPoint) ++f.decimals;
    } else if (ch == u'.') {
      afterPoint = true;
    } else if (ch == u',') {
      f.grouping = true;
    } else if (ch == u'%') {
      f.percent = true;
    } else {
      return NumberFormat{};
    }
  }
  f.general = false;
  return f;
}

NumberFormat BuiltinFormat(int id) {
  switch (id) {
    case 1: return ParseFormatCode(QStringLiteral("0"));
    case 2: return ParseFormatCode(QStringLiteral("0.00"));
    case 3: return ParseFormatCode(QStringLiteral("#,##0"));
    case 4: return ParseFormatCode(QStringLiteral("#,##0.00"));
    case 9: return ParseFormatCode(QStringLiteral("0%"));
    case 10: return ParseFormatCode(QStringLiteral("0.00%"));
    default: return NumberFormat{};
  }
}

QString FormatNumber(double v, const NumberFormat& f) {
  if (f.general) return GeneralNumberText(v);
  if (f.percent) v *= 100.0;
  QString text = QString::number(v, 'f', f.decimals);
  if (f.grouping) {
    const int sign = text.startsWith(u'-') ? 1 : 0;
    int point = text.indexOf(u'.');
    if (point < 0) point = text.size();
    for (int i = point - 3; i > sign; i -= 3) text.insert(i, u',');
  }
  // A negative number rounded to zero shows without its sign.
  if (text.startsWith(u'-') &&
      std::all_of(text.begin() + 1, text.end(), [](QChar ch) { return ch == u'0' || ch == u'.' || ch == u','; }))
    text.remove(0, 1);
  if (f.percent) text += u'%';
  return text;
}

// An integer attribute; `def` when it is missing or no integer (as the
// format's optional numbers are read).
int IntAttribute(QStringView value, int def) {
  bool ok = false;
  const int v = value.trimmed().toInt(&ok);
  return ok ? v : def;
}

bool BoolAttribute(QStringView value) {
  const QStringView v = value.trimmed();
  return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The same of an attribute as it stands in the part (`def` when missing).
int IntAttribute(const CXmlPart& part, const char* local, int def) {
  std::string_view bytes;
  if (!part.AttributeBytes(local, &bytes)) return def;
  long long v = 0;
  if (PlainInt(bytes, &v)) return static_cast<int>(v);
  return IntAttribute(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())), def);
}
bool BoolAttribute(const CXmlPart& part, const char* local) {
  std::string_view bytes;
  if (!part.AttributeBytes(local, &bytes)) return false;
  if (bytes == "1") return true;
  if (bytes == "0") return false;
  return BoolAttribute(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// A cell reference ("B12") as ParseCellReference reads it, without a text
// made of a plain ASCII one.
bool ParseCellReferenceBytes(std::string_view ref, int* row, int* column) {
  if (!std::all_of(ref.begin(), ref.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return ParseCellReference(QString::fromUtf8(ref.data(), static_cast<qsizetype>(ref.size())), row, column);
  std::size_t i = 0;
  long long col = 0;
  const std::size_t n = ref.size();
  auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  while (i < n && isLetter(ref[i])) {
    col = col * 26 + ((ref[i] >= 'a' ? ref[i] - 'a' + 'A' : ref[i]) - 'A' + 1);
    if (col > kMaxColumns) return false;
    ++i;
  }
  if (i == 0 || i == n) return false;
  long long r = 0;
  for (; i < n; ++i) {
    if (ref[i] < '0' || ref[i] > '9') return false;
    r = r * 10 + (ref[i] - '0');
    if (r > kMaxRows) return false;
  }
  if (r < 1) return false;
  *row = static_cast<int>(r);
  *column = static_cast<int>(col);
  return true;
}

// A cell's type attribute ("t").
enum class CellType { Number, Shared, Inline, Text, Bool };
CellType CellTypeOf(const CXmlPart& part) {
  std::string_view t;
  if (!part.AttributeBytes("t", &t)) return CellType::Number;
  if (t == "s") return CellType::Shared;
  if (t == "inlineStr") return CellType::Inline;
  if (t == "str" || t == "e" || t == "d") return CellType::Text;
  if (t == "b") return CellType::Bool;
  return CellType::Number;
}

struct SheetEntry {
  QString name;
  QString relationship;
};

struct Styles {
  std::vector<NumberFormat> formats;  // by cell style
  std::vector<bool> red;              // by cell style: the style's font is red
};

// The whole of one workbook read.
class CXlsxReader {
 public:
  CXlsxReader(const QString& path, QString* error) : path_(path), error_(error), part_(&zip_) {}

  bool Read(Workbook* out);

 private:
  bool Refuse(const QString& why) {
    if (error_) *error_ = why;
    return false;
  }
  bool OverBudget() { return Refuse(budget_.Refusal(path_)); }
  bool TooLongText() { return Refuse(QStringLiteral("%1: a text is longer than a cell holds").arg(path_)); }

  bool ReadSheetList(std::vector<SheetEntry>* sheets);
  bool ReadRelationships(std::map<QString, QString>* targets);
  bool ReadSharedStrings();
  bool ReadStyles();
  bool ReadSheet(const QString& part, Sheet* sheet);
  bool FinishCell(Sheet* sheet, int row, int column, int style, CellType type, CTextCollector* value,
                  CTextCollector* inlineText);

  QString path_;
  QString* error_;
  CZipPartReader zip_;
  CXmlPart part_;
  CReadBudget budget_;
  QString workbookPart_ = QStringLiteral("xl/workbook.xml");
  QString sharedPart_ = QStringLiteral("xl/sharedStrings.xml");
  QString stylesPart_ = QStringLiteral("xl/styles.xml");
  std::vector<QString> shared_;
  Styles styles_;
};

bool CXlsxReader::ReadSheetList(std::vector<SheetEntry>* sheets) {
  if (!part_.Open(workbookPart_, error_)) return false;
  bool inSheets = false, sheetsDone = false;
  while (part_.Next()) {
    if (part_.IsStart()) {
      if (part_.Depth() == 2 && part_.Is("sheets") && !sheetsDone) inSheets = true;
      if (part_.Depth() == 3 && inSheets && part_.Is("sheet")) {
        if (!budget_.Take(CReadBudget::kEntryBytes)) return OverBudget();
        const QString name = part_.Attribute("name");
        if (name.size() > kMaxCellChars) return TooLongText();
        sheets->push_back({name, part_.RelationshipId()});
      }
    } else if (part_.IsEnd()) {
      if (part_.Depth() == 2 && inSheets) {
        inSheets = false;
        sheetsDone = true;
      }
      part_.Leave();
    }
  }
  return part_.Finished(error_);
}

bool CXlsxReader::ReadRelationships(std::map<QString, QString>* targets) {
  QString ignored;
  if (!part_.Open(QStringLiteral("xl/_rels/workbook.xml.rels"), &ignored)) return true;  // none: the defaults
  std::map<QString, QString> found;
  QString shared = sharedPart_, styles = stylesPart_;
  while (part_.Next()) {
    if (part_.IsStart() && part_.Depth() == 2 && part_.Is("Relationship")) {
      if (!budget_.Take(CReadBudget::kEntryBytes)) return OverBudget();
      const QString target = ResolveTarget(workbookPart_, part_.Attribute("Target"));
      const QString type = part_.Attribute("Type");
      const QString id = part_.Attribute("Id");
      if (target.size() > kMaxCellChars || id.size() > kMaxCellChars) return TooLongText();
      found[id] = target;
      if (type.endsWith(QLatin1String("/sharedStrings"))) shared = target;
      if (type.endsWith(QLatin1String("/styles"))) styles = target;
    } else if (part_.IsEnd()) {
      part_.Leave();
    }
  }
  // A damaged list of relationships is read as none; one beyond the limits is refused.
  if (part_.OverLimit()) return part_.Finished(error_);
  if (!part_.Finished(&ignored)) return true;
  *targets = std::move(found);
  sharedPart_ = shared;
  stylesPart_ = styles;
  return true;
}

bool CXlsxReader::ReadSharedStrings() {
  QString ignored;
  bool missing = false;
  if (!part_.Open(sharedPart_, &ignored, &missing)) return true;  // no shared texts
  // Per item: its own text (<si><t>), else its runs' texts (<si><r><t>) joined.
  CTextCollector own, runs;
  bool hasOwn = false, inRun = false;
  int collecting = 0;  // 1: the item's <t>, 2: a run's <t>
  while (part_.Next()) {
    const int depth = part_.Depth();
    if (part_.IsStart()) {
      if (depth == 2 && part_.Is("si")) {
        hasOwn = false;
        own.Clear();
        runs.Clear();
      } else if (depth == 3 && part_.Is("t")) {
        collecting = 1;
        hasOwn = true;
      } else if (depth == 3 && part_.Is("r")) {
        inRun = true;
      } else if (depth == 4 && inRun && part_.Is("t")) {
        collecting = 2;
      }
    } else if (part_.IsText()) {
      if (collecting == 1) own.Add(part_.Text());
      if (collecting == 2) runs.Add(part_.Text());
      if (own.tooLong || runs.tooLong) return TooLongText();
    } else {
      if (depth == 3 || depth == 4) collecting = 0;
      if (depth == 3) inRun = false;
      if (depth == 2 && part_.Is("si")) {
        QString text;
        if (!(hasOwn ? own.Take(&text) : runs.Take(&text))) return TooLongText();
        own.Clear();
        runs.Clear();
        // The list's entry, and the text's block (counted twice the entry: the
        // list doubles as it grows).
        if (!budget_.TakeText(text.size()) || !budget_.Take(2 * static_cast<qint64>(sizeof(QString))))
          return OverBudget();
        shared_.push_back(std::move(text));
      }
      part_.Leave();
    }
  }
  // A damaged list of shared texts is read as none (a cell naming one then
  // fails); one beyond the limits is refused.
  if (part_.OverLimit()) return part_.Finished(error_);
  if (!part_.Finished(&ignored)) shared_.clear();
  return true;
}

bool CXlsxReader::ReadStyles() {
  QString ignored;
  if (!part_.Open(stylesPart_, &ignored)) return true;  // no styles: general formats
  std::map<int, NumberFormat> custom;
  std::vector<bool> redFonts;
  Styles found;
  enum { None, NumFmts, Fonts, CellXfs } in = None;
  bool seen[4] = {};
  bool fontHasColour = false;
  while (part_.Next()) {
    const int depth = part_.Depth();
    if (part_.IsStart()) {
      if (depth == 2) {
        if (part_.Is("numFmts") && !seen[NumFmts]) in = NumFmts;
        if (part_.Is("fonts") && !seen[Fonts]) in = Fonts;
        if (part_.Is("cellXfs") && !seen[CellXfs]) in = CellXfs;
      } else if (depth == 3 && in != None) {
        if (!budget_.Take(CReadBudget::kEntryBytes)) return OverBudget();
        if (in == NumFmts && part_.Is("numFmt")) {
          const QString code = part_.Attribute("formatCode");
          if (code.size() > kMaxCellChars) return TooLongText();
          custom[IntAttribute(part_.Attribute("numFmtId"), 0)] = ParseFormatCode(code);
        } else if (in == Fonts && part_.Is("font")) {
          redFonts.push_back(false);
          fontHasColour = false;
        } else if (in == CellXfs && part_.Is("xf")) {
          const int id = IntAttribute(part_.Attribute("numFmtId"), kGeneralFormat);
          auto it = custom.find(id);
          found.formats.push_back(it != custom.end() ? it->second : BuiltinFormat(id));
          const int font = IntAttribute(part_.Attribute("fontId"), 0);
          found.red.push_back(font >= 0 && font < static_cast<int>(redFonts.size()) &&
                              redFonts[static_cast<size_t>(font)]);
        }
      } else if (depth == 4 && in == Fonts && part_.Is("color") && !fontHasColour && !redFonts.empty()) {
        fontHasColour = true;  // the font's first colour counts
        const QString rgb = part_.Attribute("rgb").toUpper();
        redFonts.back() = rgb == QLatin1String("FFFF0000") || rgb == QLatin1String("FF0000");
      }
    } else if (part_.IsEnd()) {
      if (depth == 2 && in != None) {
        seen[in] = true;
        in = None;
      }
      part_.Leave();
    }
  }
  // Damaged styles are read as none: every cell in the general format;
  // styles beyond the limits are refused.
  if (part_.OverLimit()) return part_.Finished(error_);
  if (part_.Finished(&ignored)) styles_ = std::move(found);
  return true;
}

bool CXlsxReader::FinishCell(Sheet* sheet, int row, int column, int style, CellType type, CTextCollector* value,
                             CTextCollector* inlineText) {
  CellValue cell;
  if (type == CellType::Number) {
    // A number as a writer writes it is read from its bytes; anything else
    // as the text it is.
    const std::string_view bytes = value->bytes;
    double v = 0.0;
    bool isNumber = bytes.size() <= static_cast<std::size_t>(kMaxCellChars) && PlainNumber(bytes, &v);
    if (!isNumber) {
      QString raw;
      if (!value->Take(&raw)) return TooLongText();
      if (raw.isEmpty()) return true;  // a formatted empty cell
      v = raw.toDouble(&isNumber);
      if (!isNumber) cell.text = raw;
    }
    value->Clear();
    if (isNumber) {
      const NumberFormat f = style >= 0 && style < static_cast<int>(styles_.formats.size())
                                 ? styles_.formats[static_cast<size_t>(style)]
                                 : NumberFormat{};
      cell.numeric = true;
      cell.number = v;
      if (!f.general) cell.text = FormatNumber(v, f);  // the general format is shown on demand
    }
  } else {
    QString raw;
    if (!value->Take(&raw)) return TooLongText();
    if (type == CellType::Shared) {
      bool isIndex = false;
      const long long idx = raw.toLongLong(&isIndex);
      if (!isIndex || idx < 0 || idx >= static_cast<long long>(shared_.size()))
        return Refuse(QStringLiteral("%1: a cell names a missing shared text").arg(path_));
      cell.text = shared_[static_cast<size_t>(idx)];
    } else if (type == CellType::Inline) {
      if (!inlineText->Take(&cell.text)) return TooLongText();
    } else if (type == CellType::Text) {
      cell.text = raw;
    } else {
      cell.text = raw == QLatin1String("0") ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
    }
  }
  const qsizetype ownChars = type == CellType::Shared ? 0 : cell.text.size();
  if (!budget_.TakeCell(ownChars)) return OverBudget();
  sheet->SetValue(row, column, cell);
  return true;
}

bool CXlsxReader::ReadSheet(const QString& part, Sheet* sheet) {
  if (!part_.Open(part, error_)) return false;
  std::map<int, int> redCells;    // row -> red cells in columns A to Z
  std::map<int, bool> redFormat;  // row -> the row's format is red, and every cell in it
  bool inData = false, dataDone = false;
  int row = 0, nextRow = 1;
  // The open cell.
  int cellRow = 0, column = 0, nextColumn = 1, style = 0;
  CellType type = CellType::Number;
  CTextCollector value, inlineText;
  int collecting = 0;  // 1: the cell's <v>, 2: its inline string's text
  bool inRow = false, inCell = false, inInline = false, inInlineRun = false, inlineHasOwn = false;
  CTextCollector inlineRuns;
  while (part_.Next()) {
    const int depth = part_.Depth();
    if (part_.IsStart()) {
      if (depth == 2 && part_.Is("sheetData") && !dataDone) {
        inData = true;
      } else if (depth == 3 && inData && part_.Is("row")) {
        if (std::string_view bytes; part_.AttributeBytes("r", &bytes)) {
          // Parsed here, bounded before any arithmetic on it.
          long long r = 0;
          bool ok = PlainInt(bytes, &r);
          if (!ok) r = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).trimmed().toLongLong(&ok);
          if (!ok || r < 1 || r > kMaxRows)
            return Refuse(QStringLiteral("%1: row %2 outside the sheet").arg(path_, part_.Attribute("r")));
          row = static_cast<int>(r);
        } else {
          if (nextRow > kMaxRows) return Refuse(QStringLiteral("%1: row %2 outside the sheet").arg(path_).arg(nextRow));
          row = nextRow;
        }
        nextRow = row + 1;
        nextColumn = 1;
        inRow = true;
        if (!budget_.Take(CReadBudget::kRowBytes)) return OverBudget();
        const int rowStyle = IntAttribute(part_, "s", -1);
        if (BoolAttribute(part_, "customFormat") && rowStyle >= 0 && rowStyle < static_cast<int>(styles_.red.size()) &&
            styles_.red[static_cast<size_t>(rowStyle)])
          redFormat[row] = true;
      } else if (depth == 4 && inRow && part_.Is("c")) {
        inCell = true;
        cellRow = row;
        column = nextColumn;
        if (std::string_view ref; part_.AttributeBytes("r", &ref)) {
          if (!ParseCellReferenceBytes(ref, &cellRow, &column))
            return Refuse(QStringLiteral("%1: bad cell reference %2").arg(path_, part_.Attribute("r")));
        } else if (column > kMaxColumns) {
          return Refuse(QStringLiteral("%1: column %2 outside the sheet").arg(path_).arg(column));
        }
        nextColumn = column + 1;
        style = IntAttribute(part_, "s", 0);
        type = CellTypeOf(part_);
        const bool redCell =
            style >= 0 && style < static_cast<int>(styles_.red.size()) && styles_.red[static_cast<size_t>(style)];
        if (redCell && column <= kRedRowColumns) {
          // Cells come row after row: the row's count is the last one, as a rule.
          if (!redCells.empty() && redCells.rbegin()->first == cellRow) ++redCells.rbegin()->second;
          else ++redCells[cellRow];
        }
        if (!redCell) {
          const auto formatted = redFormat.find(cellRow);
          if (formatted != redFormat.end()) formatted->second = false;
        }
        value.Clear();
        inlineText.Clear();
        inlineRuns.Clear();
        inlineHasOwn = false;
      } else if (depth == 5 && inCell && part_.Is("v")) {
        collecting = 1;
      } else if (depth == 5 && inCell && part_.Is("is")) {
        inInline = true;
      } else if (depth == 6 && inInline && part_.Is("t")) {
        collecting = 2;
        inlineHasOwn = true;
      } else if (depth == 6 && inInline && part_.Is("r")) {
        inInlineRun = true;
      } else if (depth == 7 && inInlineRun && part_.Is("t")) {
        collecting = 3;
      }
    } else if (part_.IsText()) {
      if (collecting == 1) value.Add(part_.Text());
      if (collecting == 2) inlineText.Add(part_.Text());
      if (collecting == 3) inlineRuns.Add(part_.Text());
      if (value.tooLong || inlineText.tooLong || inlineRuns.tooLong) return TooLongText();
    } else {
      if (depth >= 5 && depth <= 7 && collecting != 0 && (part_.Is("v") || part_.Is("t"))) collecting = 0;
      if (depth == 6) inInlineRun = false;
      if (depth == 5 && inInline && part_.Is("is")) {
        inInline = false;
        if (!inlineHasOwn) {
          inlineText.Clear();
          inlineText.Add(inlineRuns.bytes);
          inlineRuns.Clear();
        }
      }
      if (depth == 4 && inCell) {
        inCell = false;
        if (!FinishCell(sheet, cellRow, column, style, type, &value, &inlineText)) return false;
      }
      if (depth == 3) inRow = false;
      if (depth == 2 && inData) {
        inData = false;
        dataDone = true;
      }
      part_.Leave();
    }
  }
  if (!part_.Finished(error_)) return false;
  // A red row: its format is red and so is every cell in it, or each of
  // its cells A to Z is red.
  for (const auto& [r, count] : redCells) {
    if (count == kRedRowColumns) sheet->MarkRowRed(r);
  }
  for (const auto& [r, red] : redFormat) {
    if (red) sheet->MarkRowRed(r);
  }
  return true;
}

bool CXlsxReader::Read(Workbook* out) {
  if (!zip_.OpenPackage(path_, error_)) return false;
  std::vector<SheetEntry> sheets;
  if (!ReadSheetList(&sheets)) return false;
  std::map<QString, QString> targets;
  if (!ReadRelationships(&targets) || !ReadSharedStrings() || !ReadStyles()) return false;
  for (const SheetEntry& entry : sheets) {
    auto t = targets.find(entry.relationship);
    if (t == targets.end()) return Refuse(QStringLiteral("%1: sheet without a part").arg(path_));
    if (!budget_.Take(CReadBudget::kEntryBytes)) return OverBudget();
    out->sheets.emplace_back(entry.name);
    if (!ReadSheet(t->second, &out->sheets.back())) return false;
  }
  if (out->sheets.empty()) return Refuse(QStringLiteral("%1: the workbook has no sheet").arg(path_));
  return true;
}

}  // namespace

bool ReadXlsxFile(const QString& path, Workbook* out, QString* error) {
  out->sheets.clear();
  CXlsxReader reader(path, error);
  if (!reader.Read(out)) {
    out->sheets.clear();
    return false;
  }
  return true;
}

}  // namespace office

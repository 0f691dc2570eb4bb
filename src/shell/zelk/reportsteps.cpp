/*
 * Implements the pages of a report wizard, from the typed descriptions to the pictures and
 * parameter lists that go into the document. CReportStep holds what the three steps share: the
 * label and edit pairs, their checks and their text lines. Each step makes its widgets in
 * CreateControls, and InitControls and ResizeControls then work on what that made. The report
 * tables are filled from the live widgets, so this must happen before FreeControls. The third step
 * also gathers pictures, each passed by CheckPicture first, and hands them over through TakeImages
 * and ReturnImages.
 */
#include "reportsteps.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "winui/filedlg.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelkstatic.h"

namespace report {

namespace {

constexpr int kEditFontHeight = 17;

// A black-frame static: the frame alone, its text is not drawn.
class CFrameStatic : public CZelkStatic {
 public:
  using CZelkStatic::CZelkStatic;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so a 500 x 70
    // widget needs 499 x 69 to keep its right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

// Null when there is no logic or no database; LoadContext turns that into -1.
IDeviceManage* Database() {
  CLogicManage* logic = CSingleton<CLogicManage>::Instance();
  return logic ? logic->GetIDeviceInterface() : nullptr;
}

}  // namespace

// Works on a copy, as remove changes its string. Only the plain space is ignored: three spaces are
// no text, a tab is.
bool HasText(const QString& text) { return !QString(text).remove(u' ').isEmpty(); }

// The ending is completed, not replaced, unless it already fits: "a.doc" becomes "a.docx", "a.txt"
// becomes "a.txt.docx", and "A.DOCX" stays as it is.
QString DocumentPathFor(const QString& chosen) {
  if (chosen.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive)) return chosen;
  if (chosen.endsWith(QLatin1String(".doc"), Qt::CaseInsensitive)) return chosen + u'x';
  return chosen + QStringLiteral(".docx");
}

// The workbook lies beside the report under the same base name: "out/r.v2.docx" gives
// "out/r.v2.xlsx". Both kinds of slash are accepted; without one the cut is -1 and the folder part
// is empty.
QString WorkbookPathFor(const QString& report) {
  const qsizetype cut = std::max(report.lastIndexOf(u'/'), report.lastIndexOf(u'\\'));
  const QString folder = report.left(cut + 1);
  QString name = report.mid(cut + 1);
  // Searched in the file name alone, so a dot in a folder name cannot cut the path short.
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  return folder + name + QStringLiteral(".xlsx");
}

// Qt counts Monday as 1 up to Sunday as 7; the remainder turns Sunday into 0 and leaves the
// others.
int WeekdayFromSunday(const QDate& date) { return date.dayOfWeek() % 7; }

QString FooterText(const QDateTime& now) {
  const QDate d = now.date();
  const QTime t = now.time();
  // Pads to two digits, so 7 is written as 07.
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  return QStringLiteral("%1").arg(d.year(), 4) + LanText(kTextYear) + two(d.month()) + LanText(kTextMonth) +
         two(d.day()) + LanText(kTextDay) + two(t.hour()) + u':' + two(t.minute()) + u':' + two(t.second()) +
         LanText(kTextWeekday) + QString::number(WeekdayFromSunday(d));
}

// Returns an empty string for a usable picture and otherwise the reason it was refused. The checks
// run from cheap to costly: file size, then the dimensions from the header, then a full decode, so
// oversized files are turned away before memory is spent on them.
QString CheckPicture(const QString& path) {
  const QFileInfo file(path);
  if (!file.isFile()) return QStringLiteral("not found");
  if (file.size() > kMaxPictureBytes) return QStringLiteral("larger than %1 MiB").arg(kMaxPictureBytes >> 20);
  QImageReader reader(path);
  // Comes from the header without decoding. A file whose reader cannot tell its size is refused
  // here as well.
  const QSize size = reader.size();
  if (!reader.canRead() || !size.isValid() || size.isEmpty()) return QStringLiteral("not a picture");
  if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
    return QStringLiteral("larger than %1 x %1 pixels").arg(kMaxPictureSide);
  // Decoded whole now: a cut or damaged file is refused here, not embedded broken.
  // (the reader's limit, a process-wide one, covers the largest picture taken for the read)
  const int limit = QImageReader::allocationLimit();
  // Four bytes per pixel, in MiB, plus one to round up: a side of 1000 would give 4000000 >> 20 =
  // 3, then 4. The 64-bit cast keeps the product from overflowing an int.
  const int largest = static_cast<int>((static_cast<qint64>(kMaxPictureSide) * kMaxPictureSide * 4 >> 20) + 1);
  // Raised only, never lowered, since a higher limit may have been set elsewhere in the process.
  if (limit != 0) QImageReader::setAllocationLimit(std::max(limit, largest));  // 0: no limit
  const QImage image = reader.read();
  // Put back right after the read and before any return, so no path leaves the process with the
  // changed limit.
  QImageReader::setAllocationLimit(limit);
  if (image.isNull() || image.size() != size) return QStringLiteral("damaged: ") + reader.errorString();
  // A decoder may fill the rows a cut file lacks: the file must hold what its
  // format says it holds (a PNG its end chunk, a BMP the size its head gives).
  QFile bytes(path);
  if (!bytes.open(QIODevice::ReadOnly)) return QStringLiteral("not readable");
  const QByteArray head = bytes.read(6);
  if (head.startsWith("\x89PNG")) {
    // A PNG closes with a 12-byte chunk: four bytes of length, the type IEND and four of checksum.
    // The maximum keeps the seek from going negative in a shorter file.
    bytes.seek(std::max<qint64>(0, bytes.size() - 12));
    if (!bytes.read(12).contains("IEND")) return QStringLiteral("cut off (no end chunk)");
  } else if (head.startsWith("BM") && head.size() == 6) {
    // The size is stored low byte first: 36 10 0E 00 reads as 0x000E1036, which is 921654 bytes.
    // The quint8 casts stop bytes from 0x80 up from being sign-extended, and the last one is
    // widened before its shift so it cannot reach an int's sign bit.
    const quint32 declared = static_cast<quint8>(head[2]) | static_cast<quint8>(head[3]) << 8 |
                             static_cast<quint8>(head[4]) << 16 |
                             static_cast<quint32>(static_cast<quint8>(head[5])) << 24;
    // Only a file shorter than declared is refused; extra bytes at the end do no harm to the
    // picture.
    if (declared > static_cast<quint64>(bytes.size())) return QStringLiteral("cut off (shorter than its head says)");
  }
  return QString();
}

// The return value tells success, not `info`: that pointer is already set when the type lookup
// fails. The name is kept in each case, so a summary can still show it.
int DeviceContext::LoadContext(const QString& device) {
  info = nullptr;
  type = -1;
  name = device;
  IDeviceManage* db = Database();
  if (!db || device.isEmpty()) return -1;
  info = db->CreateIGetDeviceInfo(device);
  if (!info) return -1;
  deviceType t = Integration;
  if (db->GetDeviceType(t, device) != 1) return -1;
  type = static_cast<int>(t);
  return 0;
}

int DeviceContext::LoadModels(const QString& device) {
  // Emptied before loading, so a failed load does not leave the models of an earlier device.
  modules.clear();
  moduleIds.clear();
  model = _DeviceModel();
  if (LoadContext(device) != 0) return -1;
  if (!info->GetDeviceModel(model, device, -1)) return -1;
  if (type == Integration) return 0;
  if (type != Cascade) return -1;
  // Modules by their position in the device's list: the database's ids are its own.
  const int n = info->GetModuleNum(device);
  for (int i = 0; i < n; ++i) {
    const int id = info->GetModuleIdByIndex(device, i);
    _DeviceModel m;
    // A module that gives no model still gets its entry, so modules[i] and moduleIds[i] keep
    // describing the same position.
    info->GetDeviceModel(m, device, id);
    modules.push_back(m);
    moduleIds.push_back(id);
  }
  return 0;
}

}  // namespace report

using namespace report;

void ApplyReportButtonStyle(CZelkButton* button) {
  if (!button) return;
  button->SetBlueStyle();
  button->m_nTextMode = 0;  // the default text layout
  button->update();
}

// ---- CReportStep ---------------------------------------------------------------------------------

CReportStep::CReportStep(QWidget* parent, const QString& device) : CZelkDialogFlat(parent), device_(device) {
  // Replaces the window flags the base class may have set, so the step sits inside its parent and
  // does not float as a window. Qt hides a widget on setParent, so it has to be shown afterwards.
  setParent(parent, Qt::Widget);
  SetDialogUnitSize(316, 182);
}

CReportStep::~CReportStep() = default;

// The label text goes into labels_ at the same position as the pair in edits_, which
// InitEditLabels relies on. The returned reference points into the vector and is good only until
// the next pair is added.
stIStaticAndIEdit& CReportStep::AddStaticAndEdit(int height, int width, const QString& label) {
  labels_ << label;
  stIStaticAndIEdit pair;
  pair.label = new CZelkStatic(this, kLabelIdBase + counter_);
  pair.edit = new CZelkEdit(this, kEditIdBase + counter_, true);
  pair.edit->setFocusPolicy(Qt::StrongFocus);
  pair.height = height;
  pair.width = width;
  pair.label->show();
  pair.edit->show();
  edits_.push_back(pair);
  ++counter_;
  return edits_.back();
}

void CReportStep::InitEditLabels() {
  for (std::size_t i = 0; i < edits_.size(); ++i) {
    // value() gives an empty text for an index out of range, where plain indexing would fail.
    edits_[i].label->SetWindowText(labels_.value(static_cast<int>(i)));
    edits_[i].label->SetTextFont(kLabelFontHeight, LanText(report::kTextFontFace));
  }
}

// `height` covers the whole pair: the label takes kLabelHeight at the top and the field gets the
// rest.
void CReportStep::PlacePair(QWidget* label, QWidget* field, int x, int y, int width, int height) {
  if (label) {
    label->setGeometry(x, y, width, kLabelHeight);
    label->show();
  }
  if (field) field->setGeometry(x, y + kLabelHeight, width, height - kLabelHeight);
}

// Deleting a child widget also takes it off its parent, so the parent does not delete it a second
// time. Clearing the vector afterwards leaves no dangling pointers for CheckInput or EditLines.
void CReportStep::FreeEditPairs() {
  for (stIStaticAndIEdit& p : edits_) {
    delete p.label;
    delete p.edit;
  }
  edits_.clear();
}

// One blank edit is enough to fail; a step without edits passes.
bool CReportStep::CheckInput() {
  for (const stIStaticAndIEdit& p : edits_) {
    if (p.edit && !HasText(p.edit->GetWindowText())) return false;
  }
  return true;
}

// One "label: text" line per pair, in creation order. The text is read from the widgets, so the
// report shows what is on screen.
QStringList CReportStep::EditLines() const {
  QStringList lines;
  for (std::size_t i = 0; i < edits_.size(); ++i) {
    const QString label = edits_[i].label ? edits_[i].label->text() : labels_.value(static_cast<int>(i));
    lines << label + QStringLiteral(": ") + (edits_[i].edit ? edits_[i].edit->GetWindowText() : QString());
  }
  return lines;
}

// ---- CProp_DocBuilderS1 --------------------------------------------------------------------------------

CProp_DocBuilderS1::CProp_DocBuilderS1(QWidget* parent, const QString& device) : CReportStep(parent, device) {
  // A constructor cannot return a failure, so the result is kept for later. Even after a failure
  // SummaryRows can give the device name.
  contextResult_ = context_.LoadModels(device);
}

// Called here and not left to the base class, because a virtual call made during the base
// destructor would no longer reach this class's overrides.
CProp_DocBuilderS1::~CProp_DocBuilderS1() { DestroyWindow(); }

void CProp_DocBuilderS1::AddStaticAndStatic(const QString& label, const QString& value) {
  stIStaticAndStatic pair;
  pair.label = new CZelkStatic(this, kLabelIdBase + staticCounter_, label);
  pair.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  pair.value = new CZelkStatic(this, kLabelIdBase + staticCounter_, value);
  pair.label->SetTextFont(kLabelFontHeight, LanText(report::kTextFontFace));
  pair.value->SetTextFont(kLabelFontHeight, LanText(report::kTextFontFace));
  pair.label->show();
  pair.value->show();
  statics_.push_back(pair);
  ++staticCounter_;
}

// The name row is there in each case; the type then decides what follows. A cascade with two
// modules gives four rows: name, count, module 1 and module 2. An unknown type ends after the
// name.
std::vector<std::pair<QString, QString>> CProp_DocBuilderS1::SummaryRows() const {
  std::vector<std::pair<QString, QString>> rows;
  rows.emplace_back(LanText(kTextDeviceName) + u':', context_.name);
  if (context_.type == Integration) {
    rows.emplace_back(LanText(kTextDeviceModel) + u':', context_.model.strModel);
  } else if (context_.type == Cascade) {
    const int count = static_cast<int>(context_.modules.size());
    rows.emplace_back(LanText(kTextModuleCount) + u':', QString::number(count));
    for (int k = 1; k <= count; ++k) {
      rows.emplace_back(LanText(kTextModulePrefix) + QString::number(k) + LanText(kTextModuleSuffix) + u':',
                        context_.modules[static_cast<std::size_t>(k - 1)].strModel);
    }
  }
  return rows;
}

void CProp_DocBuilderS1::CreateControls() {
  // Height, width and the offset of the label text from kTextS1First.
  static const int kPairs[4][3] = {{50, 140, 0}, {50, 140, 1}, {80, 320, 2}, {80, 320, 3}};
  for (const auto& p : kPairs) AddStaticAndEdit(p[0], p[1], LanText(kTextS1First + p[2]));
  for (const auto& [label, value] : SummaryRows()) AddStaticAndStatic(label, value);
  for (stIStaticAndIEdit& p : edits_) p.edit->SetTextFont(kEditFontHeight, LanText(report::kTextFontFace));
}

void CProp_DocBuilderS1::InitControls() { InitEditLabels(); }

// With the sizes from CreateControls the first pair stands at (40, 5) and the second at (220, 5),
// since 140 + 80 = 220. The two wide ones follow below at y = 70 and y = 165.
void CProp_DocBuilderS1::ResizeControls() {
  int x = 40;
  int y = 5;
  for (std::size_t i = 0; i < edits_.size(); ++i) {
    const stIStaticAndIEdit& p = edits_[i];
    PlacePair(p.label, p.edit, x, y, p.width, p.height);
    if (i == 0) {
      x = p.width + 2 * 40;  // the second pair stands beside the first
    } else {
      x = 40;
      y += p.height + 15;
    }
  }
  for (std::size_t j = 0; j < statics_.size(); ++j) {
    // Rows start at 20 and are 30 apart: 20, 50, 80.
    const int row = 20 + 30 * static_cast<int>(j);
    statics_[j].label->setGeometry(kSummaryLabelX, row, 200, statics_[j].height);
    statics_[j].value->setGeometry(kSummaryValueX, row, 150, statics_[j].height);
  }
}

void CProp_DocBuilderS1::FreeControls() {
  FreeEditPairs();
  for (stIStaticAndStatic& p : statics_) {
    delete p.label;
    delete p.value;
  }
  statics_.clear();
}

// A null table is skipped, so a caller can fill just one. The second section takes its lines from
// the static widgets, which have to exist still.
void CProp_DocBuilderS1::FillReportTables(COneCloumnTable* first, COneCloumnTable* second) const {
  if (first) {
    first->setTital(QStringLiteral("1.") + LanText(kTextSection1));
    for (const QString& line : EditLines()) first->AddDeviceInfo(line);
  }
  if (second) {
    second->setTital(QStringLiteral("2.") + LanText(kTextSection2));
    for (const stIStaticAndStatic& p : statics_) second->AddDeviceInfo(p.label->text() + p.value->text());
  }
}

// ---- CProp_DocBuilderS2 --------------------------------------------------------------------------------

CProp_DocBuilderS2::CProp_DocBuilderS2(QWidget* parent, const QString& device) : CReportStep(parent, device) {}

CProp_DocBuilderS2::~CProp_DocBuilderS2() { DestroyWindow(); }

void CProp_DocBuilderS2::CreateControls() {
  // Height and width; the row number is also the offset of the label text from kTextS2First.
  static const int kPairs[5][2] = {{70, 500}, {90, 500}, {90, 500}, {60, 230}, {60, 230}};
  for (int i = 0; i < 5; ++i) {
    stIStaticAndIEdit& p = AddStaticAndEdit(kPairs[i][0], kPairs[i][1], LanText(kTextS2First + i));
    p.edit->SetWindowText(QString());
    p.edit->setEnabled(true);
    // The label texts are set here already, which is why InitControls only has to set fonts.
    p.label->SetWindowText(labels_.value(i));
  }
}

void CProp_DocBuilderS2::InitControls() {
  for (stIStaticAndIEdit& p : edits_) p.label->SetTextFont(kLabelFontHeight, LanText(report::kTextFontFace));
}

// The first three pairs go one below the other at y = 5, 90 and 195. The fourth stands at (40,
// 300) and the fifth beside it at (310, 300), since 230 + 80 = 310.
void CProp_DocBuilderS2::ResizeControls() {
  int x = 40;
  int y = 5;
  const std::size_t n = edits_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const stIStaticAndIEdit& p = edits_[i];
    PlacePair(p.label, p.edit, x, y, p.width, p.height);
    // The subtraction is unsigned and would wrap round with fewer than two pairs, so n is tested
    // first.
    if (n >= 2 && i == n - 2) {
      x = p.width + 2 * x;  // the last two pairs share a row
    } else {
      y += p.height + 15;
    }
  }
}

void CProp_DocBuilderS2::FreeControls() { FreeEditPairs(); }

void CProp_DocBuilderS2::FillReportTable(COneCloumnTable* table) const {
  if (!table) return;
  table->setTital(QStringLiteral("3.") + LanText(kTextSection3));
  for (const QString& line : EditLines()) table->AddDeviceInfo(line);
}

// ---- CProp_DocBuilderS3 --------------------------------------------------------------------------------

CProp_DocBuilderS3::CProp_DocBuilderS3(QWidget* parent, const QString& device) : CReportStep(parent, device) {}

CProp_DocBuilderS3::~CProp_DocBuilderS3() { DestroyWindow(); }

// Shares labels_ and counter_ with the edit pairs, so a list's label comes after the edit labels
// added before it.
void CProp_DocBuilderS3::AddStaticAndComboBox(const QString& label) {
  labels_ << label;
  stIStaticAndIComBox pair;
  pair.label = new CZelkStatic(this, kLabelIdBase + counter_);
  pair.list = new CZelkComboBox(this, kListIdBase + counter_);
  pair.label->show();
  pair.list->show();
  lists_pairs_.push_back(pair);
  ++counter_;
}

void CProp_DocBuilderS3::CreateControls() {
  // The edit has to be added before the list: InitControls hands out labels_ with one running
  // index, first over the edits and then over the lists.
  AddStaticAndEdit(90, 500, LanText(kTextConclusion));
  AddStaticAndComboBox(LanText(kTextExportScope));
  // The order fixes the positions in buttons_: InitControls writes the picture text on the first
  // and the parameter text on the second.
  for (int id : {kAddPicturesId, kLoadParametersId}) {
    auto* b = new CZelkButton(this, id, QString());
    b->setFocusPolicy(Qt::TabFocus);
    ApplyReportButtonStyle(b);
    b->show();
    buttons_.push_back(b);
  }
  frame_ = new CFrameStatic(this, kFrameId, LanText(kTextFrame));
  // Put behind its siblings, as the list and the buttons are placed inside the frame's area.
  frame_->lower();
  frame_->show();
  note_ = new CZelkStatic(this, kNoteId, LanText(kTextNote));
  note_->show();
  note2_ = new CZelkStatic(this, kNote2Id, QString(10, u' ') + LanText(kTextNote2));
  note2_->show();
}

// Needs CreateControls first, since the notes and the frame are used without a null test. Running
// it again puts the list back to its first entry and drops the pictures gathered so far.
void CProp_DocBuilderS3::InitControls() {
  const QString face = LanText(report::kTextFontFace);
  int k = 0;
  for (stIStaticAndIEdit& p : edits_) {
    p.label->SetWindowText(labels_.value(k++));
    p.label->SetTextFont(kLabelFontHeight, face);
  }
  for (stIStaticAndIComBox& p : lists_pairs_) {
    p.label->SetWindowText(labels_.value(k++));
    p.label->SetTextFont(kLabelFontHeight, face);
    p.list->clear();
    // The order counts: IsExportAll takes index 1 to mean all parameters.
    p.list->addItem(LanText(kTextChangedOnly));
    p.list->addItem(LanText(kTextAllParameters));
    p.list->setCurrentIndex(0);
    p.list->SetTextFont(face);
  }
  if (buttons_.size() == 2) {
    buttons_[0]->setText(LanText(kTextAddPictures));
    buttons_[1]->setText(LanText(kTextLoadParameters));
  }
  for (CZelkStatic* s : {note_, note2_}) {
    s->SetTextFont(kLabelFontHeight, face);
    s->m_skin.m_clrText[0] = RGB(255, 0, 0);
  }
  frame_->SetTextFont(kLabelFontHeight, face);
  images_.clear();
}

// `b` is the bottom of whatever stands above the frame, so the lower part moves up when a note is
// missing. With the one edit of height 90 the notes lie at y = 125 and 142, b becomes 159, the
// frame starts at 169 and the buttons at 189.
void CProp_DocBuilderS3::ResizeControls() {
  int y = 5;
  for (const stIStaticAndIEdit& p : edits_) {
    PlacePair(p.label, p.edit, 40, y, p.width, p.height);
    y += p.height;
  }
  int b = y;
  if (note_) {
    note_->setGeometry(40, y + 30, 450, 17);
    b = y + 30 + 17;
  }
  if (note2_) {
    const int top = note_ ? y + 47 : y + 30;
    note2_->setGeometry(40, top, 450, 17);
    b = top + 17;
  }
  if (frame_) frame_->setGeometry(40, b + 10, 500, 70);
  for (const stIStaticAndIComBox& p : lists_pairs_) {
    p.label->setGeometry(50, b + 20, p.width, 20);
    p.label->show();
    p.list->setGeometry(50, b + 40, p.width, 40);
  }
  for (std::size_t k = 0; k < buttons_.size(); ++k)
    buttons_[k]->setGeometry(270 + 130 * static_cast<int>(k), b + 30, 120, 30);
}

void CProp_DocBuilderS3::FreeControls() {
  FreeEditPairs();
  for (stIStaticAndIComBox& p : lists_pairs_) {
    delete p.label;
    delete p.list;
  }
  lists_pairs_.clear();
  for (CZelkButton* b : buttons_) delete b;
  buttons_.clear();
  delete note_;
  delete note2_;
  delete frame_;
  // ResizeControls tests these pointers, and a second FreeControls would delete them again, so
  // they must not keep their old values.
  note_ = note2_ = frame_ = nullptr;
}

// Notifications end here with 0 whatever control sent them; other messages go on to the base
// class.
LRESULT CProp_DocBuilderS3::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_NOTIFY) {
    if (wParam == kAddPicturesId) OnAddImages();
    if (wParam == kLoadParametersId) OnLoadParameters();
    return 0;
  }
  return CZelkDialogFlat::OnMessage(msg, wParam, lParam);
}

void CProp_DocBuilderS3::FillReportTable(COneCloumnTable* table) const {
  if (!table) return;
  table->setTital(QStringLiteral("4.") + LanText(kTextSection4));
  for (const QString& line : EditLines()) table->AddDeviceInfo(line);  // the list adds nothing
}

// Without a list, before CreateControls or after FreeControls, the answer is false, which means
// changed parameters only.
bool CProp_DocBuilderS3::IsExportAll() const {
  return !lists_pairs_.empty() && lists_pairs_[0].list && lists_pairs_[0].list->currentIndex() == 1;
}

void CProp_DocBuilderS3::OnAddImages() {
  const QStringList files = CFileDialogService::Instance()->AskOpenFiles(
      nullptr, LanText(kTextPicturesTitle), QString(),
      QStringLiteral("Debug Report Image(*.jpg)|*.jpg|Debug Report Image(*.bmp)|*.bmp| Debug Report Image(*.png)|*.png|"
                     " All Files(*.*)|*.*||"),
      true);
  // An empty selection adds nothing and shows no box.
  AddImages(files);
}

// Returns how many files were left out because the step was full; unreadable ones are reported in
// their own box and not counted. With two places left and five good files, two are added and 3 is
// returned.
int CProp_DocBuilderS3::AddImages(const QStringList& files) {
  int refused = 0;
  QStringList unreadable;
  for (const QString& path : files) {
    // Tested before CheckPicture, so files beyond the limit are not decoded for nothing.
    if (static_cast<int>(images_.size()) >= kMaxPictures) {
      ++refused;
      continue;
    }
    const QString why = CheckPicture(path);
    if (!why.isEmpty()) {
      unreadable << path + QStringLiteral(" (") + why + u')';
      continue;
    }
    CImageDebugInfo image;
    image.setImagePath(path);
    images_.push_back(image);
  }
  if (!unreadable.isEmpty())
    MessageBox(this, LanText(kTextNotPictures) + u'\n' + unreadable.join(u'\n'), QString(), MB_OK | MB_ICONWARNING);
  if (refused > 0) {
    MessageBox(this, LanText(kTextPicturesRefused).arg(refused).arg(kMaxPictures), QString(), MB_OK | MB_ICONWARNING);
  }
  return refused;
}

void CProp_DocBuilderS3::OnLoadParameters() {
  // The earlier lists stay when the device cannot be read.
  if (context_.LoadContext(device_) != 0) return;
  // Only the pointer is kept; the step does not delete the lists in FreeControls.
  lists_ = context_.info->GetFunCodeInterfaceList(device_);
}

// Loads on first use, so the user need not press the button. The result is still null when the
// device cannot be read.
std::vector<std::vector<CFunCode*>*>* CProp_DocBuilderS3::ParameterLists() {
  if (!lists_) OnLoadParameters();
  return lists_;
}

void CProp_DocBuilderS3::TakeImages(std::vector<CImageDebugInfo>& into) {
  // Inserting a vector's own range into itself is not allowed, and the clear below would then
  // empty the caller's list too.
  if (&into == &images_) return;
  into.insert(into.end(), images_.begin(), images_.end());
  images_.clear();
}

// Counterpart of TakeImages: the returned pictures go to the front, where they stood before. If
// newer ones were added meanwhile and the limit is passed, the surplus is cut from the end, so the
// newest go first.
void CProp_DocBuilderS3::ReturnImages(const std::vector<CImageDebugInfo>& images) {
  images_.insert(images_.begin(), images.begin(), images.end());
  if (static_cast<int>(images_.size()) > kMaxPictures) images_.resize(static_cast<std::size_t>(kMaxPictures));
}

// Compares the path text exactly, so a picture added twice under the same path is removed both
// times.
void CProp_DocBuilderS3::RemoveImages(const QStringList& paths) {
  std::erase_if(images_, [&](const CImageDebugInfo& i) { return paths.contains(i.getImagePath()); });
}

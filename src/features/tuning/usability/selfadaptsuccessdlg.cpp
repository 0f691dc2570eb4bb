/*
 * Shows the result of a tuning run and lets the user keep or undo it. On opening, the device is
 * read and each value is compared with the caller's records; differing ones are flagged in those
 * records along with the new value. OK then writes the flagged new values and Cancel writes the
 * old ones back, both through WriteWithRetries. The flags are the only link between filling the
 * list and downloading, so the list must be filled first, and the records must outlive the dialog.
 */
#include "usability/selfadaptsuccessdlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <chrono>
#include <thread>

#include "textbank/lanservices.h"
#include "usability/tuningwindow.h"
#include "usability/usabilitykeymap.h"
#include "usability/usabilitylog.h"
#include "usability/usabilitytexts.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {
constexpr int kTextDownloadFailed = 43202;  // "%1" the key not written

struct ResultRow {
  const char* readKey;
  const char* code;
  int meaning;  // text number
  const char* unit;
  int codes;  // bit c set: shown for result code c
};
constexpr int kAlways = 0x1F;  // codes 0..4
// Each mask has one bit per result code, so codes 0 and 1 select 7 rows, code 2 selects 10, code 3
// selects 11 and code 4 all 14.
constexpr int kSecondSet = (1 << 3) | (1 << 4);
constexpr int kLoadSet = (1 << 2) | (1 << 4);
const ResultRow kRows[] = {
    {"JOG_66", "H0705", 54537, "0.01ms", kAlways},   {"JOG_67", "H0800", 54538, "0.1Hz", kAlways},
    {"JOG_68", "H0801", 54539, "0.01ms", kAlways},   {"JOG_69", "H0802", 54540, "0.1Hz", kAlways},
    {"JOG_70", "H0803", 54541, "0.1Hz", kSecondSet}, {"JOG_71", "H0804", 54542, "0.01ms", kSecondSet},
    {"JOG_72", "H0805", 54543, "0.1Hz", kSecondSet}, {"JOG_73", "H0808", 54544, "1", kAlways},
    {"JOG_74", "H0809", 54545, "1", kAlways},        {"JOG_54", "H0815", 54546, "0.01", kAlways},
    {"JOG_75", "H0819", 54547, "0.1%", kSecondSet},  {"JOG_44", "H0932", 54548, "0.01%", kLoadSet},
    {"JOG_45", "H0933", 54549, "0.01%", kLoadSet},   {"JOG_46", "H0934", 54550, "0.01%", kLoadSet},
};

// Some values are read under one key but recorded under another. A value read through JOG_54 is
// compared with the record of JOG_43, and a later download writes to JOG_43, since it uses the
// record's key.
QString RecordKeyOf(const QString& readKey) {
  if (readKey == "JOG_44") return "JOG_55";
  if (readKey == "JOG_45") return "JOG_56";
  if (readKey == "JOG_46") return "JOG_57";
  if (readKey == "JOG_54") return "JOG_43";
  return readKey;
}

// The value counts tenths of a percent: 125 gives "12.5 %", while zero gives a bare "0".
QString Percent(unsigned v) { return v == 0 ? QString("0") : QString::asprintf("%.1f", v * 0.1) + " %"; }
}  // namespace

CSelfAdaptSuccessDlg::CSelfAdaptSuccessDlg(int resultCode, std::vector<StruSuccFunc>* records, QWidget* parent)
    : CDialog(parent), m_nResultCode(resultCode), records_(records) {
  setWindowTitle(LanText(54551));
  auto* top = new QLabel(LanText(54552), this);
  PlaceInDialogUnits(top, 20, 8, 230, 10);
  // Names, statics and the control ids counted up from kPosTime share one order, so a change to
  // one needs the same change in the others.
  const int names[] = {54553, 54554, 54555, 54556};
  QLabel** statics[] = {&m_staticPosTime, &m_staticVibration, &m_staticLoadRate, &m_staticOvershoot};
  for (int i = 0; i < 4; ++i) {
    auto* name = new QLabel(LanText(names[i]), this);
    PlaceInDialogUnits(name, 32, 24 + i * 15, 60, 10);
    *statics[i] = new QLabel(LanText(54557), this);
    SetDlgCtrlID(*statics[i], kPosTime + i);
    PlaceInDialogUnits(*statics[i], 100, 24 + i * 15, 100, 10);
  }
  m_list = new QTreeWidget(this);
  SetDlgCtrlID(m_list, kList);
  m_list->setRootIsDecorated(false);
  PlaceInDialogUnits(m_list, 32, 91, 198, 92);
  m_progress = new QProgressBar(this);
  SetDlgCtrlID(m_progress, kProgress);
  PlaceInDialogUnits(m_progress, 32, 185, 198, 10);
  auto* ok = new QPushButton(LanText(54558), this);
  SetDlgCtrlID(ok, IDC_OK);
  win::RouteClicksAsCommands(ok);
  PlaceInDialogUnits(ok, 193, 203, 60, 17);
  auto* cancel = new QPushButton(LanText(54559), this);
  SetDlgCtrlID(cancel, IDC_CANCEL);
  win::RouteClicksAsCommands(cancel);
  PlaceInDialogUnits(cancel, 119, 203, 60, 17);
  SetDialogUnitSize(267, 227);
}

BOOL CSelfAdaptSuccessDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_progress->hide();
  // Flags left from an earlier opening would be downloaded again, so they are cleared before
  // FillResultRows sets new ones.
  ClearChangedFlags();
  InitResultList();
  ShowIndicators();
  int row = 0;
  FillResultRows(&row);
  return TRUE;
}

void CSelfAdaptSuccessDlg::ClearChangedFlags() {
  if (!records_) return;
  for (StruSuccFunc& r : *records_) r.changed = 0;
}

void CSelfAdaptSuccessDlg::InitResultList() {
  m_list->clear();
  m_list->setHeaderLabels({LanText(54560), LanText(54561), LanText(54562), LanText(54563)});
  const int widths[] = {70, 80, 70, 60};
  for (int c = 0; c < 4; ++c) m_list->setColumnWidth(c, widths[c]);
  m_list->header()->setDefaultAlignment(Qt::AlignCenter);
}

int CSelfAdaptSuccessDlg::ShowIndicators() {
  CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
  const QString device = TuningDeviceOf(this);
  int v[4] = {0, 0, 0, 0};
  const char* names[] = {"JOG_4", "JOG_5", "JOG_6", "JOG_7"};
  // All four values are read before any label changes, so one failed read leaves every label with
  // its initial text.
  for (int i = 0; i < 4; ++i)
    if (keys->ReadFunCodeByKey(device, names[i], &v[i]) != 0) return 0;
  m_staticPosTime->setText(QString("%1 ms").arg(v[0]));
  m_staticVibration->setText(Percent(static_cast<unsigned>(v[1])));
  m_staticLoadRate->setText(Percent(static_cast<unsigned>(v[2])));
  m_staticOvershoot->setText(QString::number(v[3]));
  return 1;
}

int CSelfAdaptSuccessDlg::FillResultRows(int* row) {
  const int c = m_nResultCode;
  // Keeps the shift below within the bits the masks use; a code outside 0..4 lists nothing and
  // leaves no record flagged.
  if (c < 0 || c > 4) return 1;
  for (const ResultRow& r : kRows)
    if (r.codes & (1 << c)) AddResultRow(row, r.readKey, r.code, LanText(r.meaning), QString::fromUtf8(r.unit));
  return 1;
}

// Returns a pointer into the caller's vector, valid only while that vector is not resized. It is
// null without records or for an unknown key; with duplicate keys the first one wins.
StruSuccFunc* CSelfAdaptSuccessDlg::Record(const QString& key) {
  if (!records_) return nullptr;
  for (StruSuccFunc& r : *records_)
    if (r.key == key) return &r;
  return nullptr;
}

int CSelfAdaptSuccessDlg::AddResultRow(int* row, const QString& readKey, const QString& code, const QString& meaning,
                                       const QString& unit) {
  int value = 0;
  // A value that cannot be read gets no row, and its record stays unflagged, so neither button
  // writes it.
  if (CUsabilityKeyMap::Instance()->ReadFunCodeByKey(TuningDeviceOf(this), readKey, &value) != 0) return 0;
  // Only a known, equal old value suppresses the row: old 500 and read 500 shows nothing, while
  // read 520 is flagged with newValue 520. A value without a record is shown but never written,
  // because the downloads walk the records.
  if (StruSuccFunc* rec = Record(RecordKeyOf(readKey))) {
    if (rec->oldRead && rec->oldValue == value) {
      rec->changed = 0;
      return 1;
    }
    rec->changed = 1;
    rec->newValue = value;
  }
  auto* item = new QTreeWidgetItem;
  item->setText(0, code);
  item->setText(1, meaning);
  item->setText(2, QString::number(value));
  item->setText(3, unit);
  for (int col = 0; col < 4; ++col) item->setTextAlignment(col, Qt::AlignCenter);
  m_list->insertTopLevelItem(*row, item);
  // The index advances only for rows really inserted, so skipped values leave no gap in the list.
  ++*row;
  return 1;
}

int CSelfAdaptSuccessDlg::CountChangedItems() const {
  if (!records_) return 0;
  int n = 0;
  for (const StruSuccFunc& r : *records_) n += r.changed == 1 ? 1 : 0;
  return n;
}

// Tries again at once after a failure, up to kAttempts times, and stops at the first write that
// returns 0.
bool CSelfAdaptSuccessDlg::WriteWithRetries(const QString& key, int value) {
  for (int i = 0; i < kAttempts; ++i)
    if (CUsabilityKeyMap::Instance()->WriteFunCodeByKey(TuningDeviceOf(this), key, value) == 0) return true;
  return false;
}

// Restores the old values in record order and stops at the first that cannot be written, naming
// its key. The flags stay set, so another attempt starts again from the first flagged record.
int CSelfAdaptSuccessDlg::DownLoadOrigFunc(QString* failedKey) {
  const int n = CountChangedItems();
  // A count of 0 also covers missing records, so the loop below can dereference records_. Nothing
  // to restore counts as success.
  if (n == 0) return 1;
  m_progress->setRange(0, n);
  m_progress->setValue(0);
  m_progress->show();
  for (StruSuccFunc& r : *records_) {
    if (r.changed != 1) continue;
    if (!r.oldRead) {
      // The value before the run is unknown: nothing to restore it with.
      UsabilityLog()->Write("CSelfAdaptSuccessDlg::DownLoadOrigFunc: %s not read before, kept",
                            r.key.toLocal8Bit().constData());
      // A skipped record still counts as a step, otherwise the bar would not reach its end.
      m_progress->setValue(m_progress->value() + 1);
      continue;
    }
    if (!WriteWithRetries(r.key, r.oldValue)) {
      UsabilityLog()->Write("CSelfAdaptSuccessDlg::DownLoadOrigFunc: Write %s failed!, want write %d",
                            r.key.toLocal8Bit().constData(), r.oldValue);
      if (failedKey) *failedKey = r.key;
      return 0;
    }
    m_progress->setValue(m_progress->value() + 1);
  }
  return 1;
}

// Writes every flagged record twice: first newValue + 1, then, after a pause, newValue itself. A
// new value of 520 goes out as 521 and then 520, so the second pass must come last for the device
// to end on the right value. The progress range is therefore 2 * n.
int CSelfAdaptSuccessDlg::DownLoadDiffFunc(QString* failedKey) {
  const int n = CountChangedItems();
  if (n == 0) return 1;
  m_progress->setRange(0, 2 * n);
  m_progress->setValue(0);
  m_progress->show();
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) std::this_thread::sleep_for(std::chrono::milliseconds(passPauseMs_));
    for (StruSuccFunc& r : *records_) {
      if (r.changed != 1) continue;
      const int value = pass == 0 ? r.newValue + 1 : r.newValue;
      if (!WriteWithRetries(r.key, value)) {
        UsabilityLog()->Write("CSelfAdaptSuccessDlg::DownLoadDiffFunc: Write %s failed!, want write %d",
                              r.key.toLocal8Bit().constData(), value);
        if (failedKey) *failedKey = r.key;
        return 0;
      }
      m_progress->setValue(m_progress->value() + 1);
    }
  }
  return 1;
}

void CSelfAdaptSuccessDlg::OnOK() {
  QString failed;
  // On failure the dialog stays open after the message, with its flags intact, so the user can
  // press either button again.
  if (!DownLoadDiffFunc(&failed)) {
    CMessageBoxService::Instance()->Show(this, usability::Text(kTextDownloadFailed).arg(failed), QString(), MB_OK,
                                         kTextDownloadFailed);
    return;
  }
  hide();
}

void CSelfAdaptSuccessDlg::OnCancel() {
  QString failed;
  if (!DownLoadOrigFunc(&failed)) {
    CMessageBoxService::Instance()->Show(this, usability::Text(kTextDownloadFailed).arg(failed), QString(), MB_OK,
                                         kTextDownloadFailed);
    return;
  }
  hide();
}

/*
 * Chooses the language of the usability dialogs and supplies their texts from ini files. The first
 * call of Instance sets up the shared object: paths, log, a check for the traditional text set,
 * and then SetSoftLanguage, which picks the files and stores the choice. ResText then gives a
 * control its text at creation, while SetDlgTextFromLanIni relabels a dialog that is already
 * built. In both, a missing or empty entry leaves the text the caller already had.
 */
#include "usability/usabilityapp.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <mutex>

#include "usability/usabilitylog.h"
#include "win/paths.h"
#include "win/profile.h"
#include "winui/ctrlid.h"

namespace {
const QString kSettingSection = QStringLiteral("Setting");
const QString kLanguageKey = QStringLiteral("Language");
const QString kSimplified = QStringLiteral("ChineseS");
const QString kTraditional = QStringLiteral("ChineseT");
const QString kDialogSection = QStringLiteral("DIALOG");

QString ReadValue(const QString& section, const QString& key, const QString& def, const QString& file) {
  return GetPrivateProfileString(section, key, def, file).left(CUsabilityApp::kMaxValueChars);
}

// Sets the text a user sees on `w`: a group's title, a button's, label's or
// edit's text, or the "text" property of another control that has one.
void SetControlText(QWidget* w, const QString& text) {
  if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(text);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(text);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(text);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(text);
  } else if (w->metaObject()->indexOfProperty("text") >= 0) {
    w->setProperty("text", text);
  }
}
}  // namespace

// Turns \t, \r and \n into the characters they name and copies the rest. The four characters a\tb
// become a, tab, b; \x and a backslash at the end stay as they are. A doubled backslash is no
// escape: in \\n the first one is copied and the remaining \n becomes a line feed.
QString UnescapeLanIniValue(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (int i = 0; i < value.size(); ++i) {
    if (value[i] == u'\\' && i + 1 < value.size()) {
      const QChar c = value[i + 1];
      if (c == u't' || c == u'r' || c == u'n') {
        out += c == u't' ? u'\t' : (c == u'r' ? u'\r' : u'\n');
        ++i;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

CUsabilityApp& CUsabilityApp::Instance() {
  static CUsabilityApp app;
  static std::once_flag once;
  // Other threads wait here until the set-up is complete. Code run from InitInstance must not come
  // back through Instance(), because the once flag cannot be entered again.
  std::call_once(once, [] { app.InitInstance(win::ProgramFolder()); });
  return app;
}

bool CUsabilityApp::InitInstance(const QString& exeFolder) {
  m_strExeFolder = win::WithTrailingSeparator(exeFolder);
  m_strSettingIni = m_strExeFolder + "language/setting.ini";  // the program folder's language folder
  StartUsabilityLog();
  // Has to be known before SetSoftLanguage, which decides by it between the traditional set and
  // the library's own texts.
  m_bChineseTRes = QFileInfo(ChineseTResFile()).isFile();
  SetSoftLanguage(QString());
  return true;
}

QString CUsabilityApp::ChineseTResFile() const { return m_strExeFolder + "language/ChineseT/Usability.ini"; }

// An empty name means the stored language, or simplified Chinese if none is stored. The choice is
// written back, so a first start also creates the setting.
void CUsabilityApp::SetSoftLanguage(const QString& name) {
  QString lang = name;
  if (lang.isEmpty()) lang = ReadValue(kSettingSection, kLanguageKey, kSimplified, m_strSettingIni);
  if (lang == kSimplified) {
    m_strLanIni = m_strExeFolder + "config/SoftLan/chinese_S.ini";
    m_nThreadLocale = kLocaleSimplified;
    m_resCurrent = Resources::Own;
  } else if (lang == kTraditional) {
    m_strLanIni = m_strExeFolder + "config/SoftLan/chinese_T.ini";
    m_nThreadLocale = kLocaleTraditional;
    // Without the traditional text set the library keeps its own texts
    // rather than have none.
    m_resCurrent = m_bChineseTRes ? Resources::ChineseT : Resources::Own;
    if (!m_bChineseTRes) UsabilityLog()->Write("ChineseT text set missing, own texts kept");
  }
  // The language folder may not exist yet, and the ini file needs it.
  QDir().mkpath(QFileInfo(m_strSettingIni).path());
  if (!WritePrivateProfileString(kSettingSection, kLanguageKey, lang, m_strSettingIni))
    UsabilityLog()->Write("CUsabilityApp::SetSoftLanguage: setting.ini not written");
}

void CUsabilityApp::SetDlgTextFromLanIni(QWidget* dialog, int n) const {
  if (dialog == nullptr || m_strLanIni.isEmpty()) return;
  // One snapshot serves all lookups of this dialog. For n = 12 the title is looked up as IDD12_DLG
  // and the control with id 1001 as IDD12_1001, both in the DIALOG section.
  const CProfileSnapshot ini(m_strLanIni);
  auto apply = [&](const QString& key, auto&& set) {
    const QString v = ini.String(kDialogSection, key, QString()).left(kMaxValueChars);
    if (!v.isEmpty()) set(UnescapeLanIniValue(v));
  };
  apply(QStringLiteral("IDD%1_DLG").arg(n), [&](const QString& t) { dialog->setWindowTitle(t); });
  // Direct children, in window (creation) order, as the original walks them.
  for (QObject* o : dialog->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // Child windows of their own are skipped, and so are controls with id 0, which have no key.
    if (w == nullptr || w->isWindow()) continue;
    const int id = GetDlgCtrlID(w);
    if (id == 0) continue;
    apply(QStringLiteral("IDD%1_%2").arg(n).arg(id), [&](const QString& t) { SetControlText(w, t); });
  }
}

// Asks the file only when the traditional set is in use: the template number names the section,
// the control id the key.
QString CUsabilityApp::ResText(int templ, int id, const QString& own) const {
  if (m_resCurrent != Resources::ChineseT) return own;
  const QString v = ReadValue(QStringLiteral("IDD%1").arg(templ), QString::number(id), QString(), ChineseTResFile());
  return v.isEmpty() ? own : UnescapeLanIniValue(v);
}

#include "winui/msgbox.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <array>

#include "textbank/lanservices.h"
#include "winui/messages.h"

namespace {

constexpr UINT kButtonsMask = 0xF;
constexpr UINT kIconMask = 0xF0;
constexpr UINT kDefaultMask = 0xF00;
// Width of a box (pixels): at least this, and room for the title in a font up
// to half as large again as the box's, beside the window manager's buttons.
constexpr int kMinimumBoxWidth = 260;
constexpr int kTitleFontScale = 150;  // percent
constexpr int kTitleButtonsWidth = 120;

// The answers of each button set, in button order.
std::vector<int> Buttons(UINT type) {
  switch (type & kButtonsMask) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

QMessageBox::StandardButton ToQt(int answer) {
  switch (answer) {
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::Ok;
  }
}

bool NobodyCanAnswer() {
  return QGuiApplication::platformName() == QLatin1String("offscreen") ||
         QGuiApplication::platformName() == QLatin1String("minimal");
}

}  // namespace

int CMessageBoxService::DefaultAnswer(UINT type) {
  const std::vector<int> buttons = Buttons(type);
  const std::size_t index = (type & kDefaultMask) >> 8;
  return buttons[index < buttons.size() ? index : 0];
}

bool CMessageBoxService::TakeScriptedAnswer(UINT type, int* answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!answers_.empty()) {
    *answer = answers_.front();
    answers_.pop_front();
    return true;
  }
  if (scripted_ || NobodyCanAnswer()) {
    *answer = DefaultAnswer(type);
    return true;
  }
  return false;
}

int CMessageBoxService::Show(QWidget* owner, const QString& text, const QString& caption, UINT type, int textNumber) {
  int answer = 0;
  if (!TakeScriptedAnswer(type, &answer)) {
    QPointer<QWidget> safeOwner(owner);
    win::RunOnUiThread([&] { answer = Ask(safeOwner.data(), text, caption, type); });
  }
  std::lock_guard<std::mutex> lock(mutex_);
  shown_.push_back({textNumber, text, caption, type, answer});
  return answer;
}

void CMessageBoxService::PrepareBox(QMessageBox& box, const QString& text, const QString& caption) {
  // A box without a caption carries the program's name, as a box of the
  // system does. The window manager draws the title in its own font beside
  // its buttons; the box is made wide enough for both, so that a short text
  // ("Logged in.") does not leave a box too narrow for its title.
  const QString title = caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
  box.setWindowTitle(title);
  box.setText(text);
  const int width = std::max(
      kMinimumBoxWidth, QFontMetrics(box.font()).horizontalAdvance(title) * kTitleFontScale / 100 + kTitleButtonsWidth);
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
}

int CMessageBoxService::Ask(QWidget* owner, const QString& text, const QString& caption, UINT type) {
  QMessageBox box(owner);
  PrepareBox(box, text, caption);
  switch (type & kIconMask) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  const std::vector<int> buttons = Buttons(type);
  for (int answer : buttons) box.addButton(ToQt(answer));
  box.setDefaultButton(ToQt(DefaultAnswer(type)));
  if (type & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (int answer : buttons)
    if (clicked == box.button(ToQt(answer))) return answer;
  // Closed without a button: Cancel when there is one, else the default.
  for (int answer : buttons)
    if (answer == IDCANCEL) return IDCANCEL;
  return DefaultAnswer(type);
}

void CMessageBoxService::PushAnswer(int answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(answer);
}

void CMessageBoxService::SetScripted(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripted_ = on;
}

std::vector<tagShownMessageBox> CMessageBoxService::Shown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_;
}

std::vector<int> CMessageBoxService::ShownTextNumbers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int> out;
  for (const auto& s : shown_) out.push_back(s.textNumber);
  return out;
}

void CMessageBoxService::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.clear();
  shown_.clear();
  scripted_ = false;
}

int MessageBox(QWidget* owner, const QString& text, const QString& caption, UINT type) {
  return CMessageBoxService::Instance()->Show(owner, text, caption, type);
}

int MessageBoxLan(QWidget* owner, int textNumber, UINT type) {
  const QString text = CSingleton<ISysLanServices>::Instance()->GetLanText(textNumber);
  return CMessageBoxService::Instance()->Show(owner, text, QString(), type, textNumber);
}

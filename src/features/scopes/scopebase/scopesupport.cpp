/*
 * Collects small helpers for the scope windows: message boxes, icon paths, fonts, combo widths and
 * a button with pictures. The message functions widen the box and turn the scope's message kinds
 * into the flags of the box. The icon button loads its pictures by state and falls back to a short
 * text if the first picture cannot be loaded.
 */
#include "scopebase/scopesupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QWidget>

#include "textbank/lanservices.h"
#include "win/paths.h"
#include "winui/fonts.h"
#include "winui/msgbox.h"

namespace {

// Each name serves two neighbouring icon numbers, the normal picture and the selected one, hence
// half the count. The order is fixed by those numbers.
constexpr const char* kIconNames[kOscIconCount / 2] = {
    "osc_load", "osc_save", "osc_capture", "osc_zoom", "osc_move",   "osc_tip",   "osc_point", "osc_mark", "osc_cursor",
    "osc_auto", "osc_up",   "osc_down",    "osc_cmp",  "osc_discmp", "osc_fcode", "osc_set",   "osc_ff",
};
constexpr const char* kWidening = "\r\n                  ";  // 18 spaces widen the box
constexpr int kDropWidthMargin = 30;
constexpr int kDialogFontFace = 817;

// Only a question offers Cancel; an unknown kind gives a plain OK box without an icon.
UINT MessageType(int kind) {
  switch (kind) {
    case OSC_MSG_INFO: return MB_ICONINFORMATION;
    case OSC_MSG_QUESTION: return MB_ICONQUESTION | MB_OKCANCEL;
    case OSC_MSG_WARNING: return MB_ICONWARNING;
    case OSC_MSG_ERROR: return MB_ICONERROR;
    default: return MB_OK;
  }
}

}  // namespace

int ShowOscMessage(const QString& text, int kind) {
  return MessageBox(nullptr, text + kWidening, QString(), MessageType(kind));
}

int ShowOscMessageLan(int number, int kind, const QString& suffix) {
  return CMessageBoxService::Instance()->Show(nullptr, LanText(number) + suffix + kWidening, QString(),
                                              MessageType(kind), number);
}

QString GetAppDirectory() { return win::WithTrailingSeparator(win::ProgramFolder()); }

// Even numbers are normal pictures, odd ones selected: 4 gives osc_capture.bmp and 5 gives
// osc_capture_sel.bmp. A number out of range gives an empty string.
QString GetOscIconPath(int index) {
  if (index < 0 || index >= kOscIconCount) return QString();
  const QString name = QString::fromLatin1(kIconNames[index / 2]) + (index % 2 ? "_sel.bmp" : ".bmp");
  return GetAppDirectory() + "icon/" + name;
}

void ApplyOscButtonStyle(CZelkButton* button) {
  if (!button) return;
  button->SetBlueStyle();
  button->update();
}

void ApplyOscDialogFont(QWidget* dialog) {
  if (!dialog) return;
  const int height = CSingleton<ISysLanServices>::Instance()->GetCurLanguage() > 0 ? 14 : 13;
  const QFont font = win::MakeFont(height, 100, LanText(kDialogFontFace));
  dialog->setFont(font);
  // Set on each child, nested ones included, since a widget with a font of its own would not
  // follow the dialog's.
  for (QWidget* child : dialog->findChildren<QWidget*>()) child->setFont(font);
}

// Measures the entries present now, so call it again after filling the combo anew.
void AdjustComboDropWidth(QComboBox* combo) {
  if (!combo) return;
  const QFontMetrics metrics(combo->font());
  int widest = 0;
  for (int i = 0; i < combo->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
  combo->view()->setMinimumWidth(widest + kDropWidthMargin);
}

void CIconButton::SetIconFiles(const QString& normal, const QString& selected) {
  normal_ = normal;
  selected_ = selected;
  // States 0 and 1 share the normal picture, 2 and 3 the selected one.
  LoadStateBitmap(normal, 0);
  LoadStateBitmap(normal, 1);
  LoadStateBitmap(selected, 2);
  LoadStateBitmap(selected, 3);
  m_bUseBitmaps = !m_stateBitmap[0].isNull();
  if (m_bUseBitmaps) m_nTextMode = 3;
  else if (text().isEmpty()) setText(toolTip().left(2));
  update();
}

// Exchanges the pictures of states 0 and 1 only; 2 and 3 show the selected one anyway.
void CIconButton::SetPressedLook(bool pressed) {
  pressedLook_ = pressed;
  const QString& picture = pressed ? selected_ : normal_;
  LoadStateBitmap(picture, 0);
  LoadStateBitmap(picture, 1);
  setDown(pressed);
  update();
}

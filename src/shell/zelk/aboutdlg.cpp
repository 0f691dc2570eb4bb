#include "aboutdlg.h"

#include <QPainter>
#include <QPushButton>

#include "textbank/lanservices.h"
#include "winui/fonts.h"
#include "zelkcontrols/skinfont.h"

namespace {
constexpr int kWidth = 340;
constexpr int kHeight = 150;
const QRect kNameRect(70, 20, 230, 20);
const QRect kVersionRect(70, 70, 230, 20);
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(parent) {
  setWindowTitle(QStringLiteral("About Halvorn"));
  setFixedSize(kWidth, kHeight);
}

BOOL CAboutDlg::OnInitDialog() {
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setGeometry(kWidth - 90, kHeight - 40, 75, 26);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { EndDialog(1); });
  return TRUE;
}

void CAboutDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setFont(win::MakeFont(GetCaptionFontHeight(), 100, GetDefaultFontFace()));
  p.setPen(Qt::black);
  p.drawText(kNameRect, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Halvorn"));
  p.drawText(kVersionRect, Qt::AlignLeft | Qt::AlignTop, LanText(200));
}

/*
 * Fetches the texts, font and picture names that suit the current language, which is asked of the
 * language service anew on each call.
 */
#include "usability/usabilitytexts.h"

#include <QFileInfo>

#include "textbank/lanservices.h"
#include "winui/fonts.h"

namespace usability {
namespace {
constexpr int kBaseFontHeight = 13;
constexpr int kOtherFontHeight = 14;
constexpr int kEnglishIndex = 1;
}  // namespace

QString Text(int number) { return CSingleton<ISysLanServices>::Instance()->GetLanText(number); }

int LanguageIndex() { return CSingleton<ISysLanServices>::Instance()->GetCurLanguage(); }

int DialogFontHeight() { return LanguageIndex() > 0 ? kOtherFontHeight : kBaseFontHeight; }

QFont DialogFont() { return win::MakeFont(DialogFontHeight(), FW_NORMAL, Text(kTextFontFace)); }

// Index 0 keeps the path and index 1 puts _ENG before the suffix; any other index gives an empty
// string. Only the part after the last dot counts as suffix, so a.b.png becomes a.b_ENG.png.
QString PictureFile(const QString& path) {
  const int index = LanguageIndex();
  if (index == 0) return path;
  if (index != kEnglishIndex) return QString();
  const QFileInfo f(path);
  const QString suffix = f.suffix();
  const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
  return stem + "_ENG" + (suffix.isEmpty() ? QString() : "." + suffix);
}

QString OutOfRangeText(const QString& lower, const QString& upper) { return Text(kTextOutOfRange).arg(lower, upper); }

}  // namespace usability

// The tuning pages' use of the language service: texts by number, the
// dialog font of the current language and the language variant of pictures.
#pragma once

#include <QFont>
#include <QString>

namespace usability {

// Text numbers the tuning controls and the curve graph show.
constexpr int kTextFontFace = 817;      // the face of every dialog font
constexpr int kTextPrompt = 10018;      // caption of notices
constexpr int kTextWarning = 10021;     // caption of warnings
constexpr int kTextEmptyValue = 10143;  // an empty value
constexpr int kTextInputError = 10144;  // caption of the value checks
constexpr int kTextNoDecimals = 10145;  // a decimal point in a whole number
constexpr int kTextNotANumber = 10146;
constexpr int kTextOutOfRange = 10147;  // "%1" the lower, "%2" the upper limit
constexpr int kTextTitle1 = 547;        // before the graph's first title
constexpr int kTextTitle2 = 550;        // before the graph's second title

// The text of that number in the current language.
QString Text(int number);
// The index of the current language (0 the first).
int LanguageIndex();
// Font height of the dialogs: 13 for the first language, 14 for the others.
int DialogFontHeight();
// The dialog font: the face of text 817 at DialogFontHeight().
QFont DialogFont();
// The picture for the current language: `path` itself for language 0, its
// "_ENG" variant (before the extension) for language 1, and none (empty)
// for any other.
QString PictureFile(const QString& path);
// Text 10147 with the two limits.
QString OutOfRangeText(const QString& lower, const QString& upper);

}  // namespace usability

// CUsabilityApp: the tuning library's application object. At library start it
// fixes the language of the tuning dialogs from "language/setting.ini" in the
// program folder:
//   [Setting] Language=ChineseS  the simplified texts (the library's own
//                                resources), language INI
//                                config\SoftLan\chinese_S.ini, locale 2052;
//   [Setting] Language=ChineseT  the traditional-Chinese text set, language
//                                INI config\SoftLan\chinese_T.ini, locale 1028;
//   anything else                changes neither.
// The name is written back to the file. The traditional-Chinese resources are
// a second text set (language\ChineseT\Usability.ini in the program folder,
// [IDD<template>] <control id>=text): data, never code. When that file is
// missing, the library keeps its own resources.
//
// SetDlgTextFromLanIni(dialog, n) gives a dialog its caption and control texts
// from section [DIALOG] of the language INI: IDD<n>_DLG is the caption,
// IDD<n>_<id> the text of the child with control id <id>; a missing or empty
// value leaves the text as it is, and "\t", "\r", "\n" in a value become a
// tab, a carriage return and a line feed.
#pragma once

#include <QString>

class QWidget;

class CUsabilityApp {
 public:
  enum class Resources { Own, ChineseT };

  static constexpr int kLocaleSimplified = 2052;
  static constexpr int kLocaleTraditional = 1028;
  static constexpr int kMaxValueChars = 999;  // INI values are read up to this length

  // The library's single object, initialised on first use from the program
  // folder (win::ProgramFolder()).
  static CUsabilityApp& Instance();

  // A free-standing object (tests): nothing happens until InitInstance.
  CUsabilityApp() = default;

  // Library start: folders from `exeFolder` (the program folder, a trailing
  // separator added), the tuning log started, the language set. True.
  bool InitInstance(const QString& exeFolder);

  // Sets the language by name; an empty name takes [Setting] Language of the
  // setting file (default "ChineseS"). The name is written back.
  void SetSoftLanguage(const QString& name);

  // Caption and control texts of `dialog` from the language INI (see above).
  void SetDlgTextFromLanIni(QWidget* dialog, int n) const;

  // The text of control `id` of template `templ` in the current resources:
  // the traditional set's text when that set is current and holds one,
  // otherwise `own`.
  QString ResText(int templ, int id, const QString& own) const;

  // The traditional-Chinese text set's file.
  QString ChineseTResFile() const;

  QString m_strLanIni;      // the language INI ("" until a known language is set)
  QString m_strSettingIni;  // "language/setting.ini" in the program folder
  QString m_strExeFolder;   // the program folder, with a trailing separator
  Resources m_resCurrent = Resources::Own;
  bool m_bChineseTRes = false;  // the traditional text set exists
  int m_nThreadLocale = 0;      // 2052 or 1028 once a language is set
};

// The text of `value` with "\t", "\r" and "\n" turned into the characters.
QString UnescapeLanIniValue(const QString& value);

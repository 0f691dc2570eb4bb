// ISysLanServices: the language text service. Every user-visible text of the
// workbench is fetched from it by number, in the current language.
//
// The installed languages are listed in language/languages.ini of the program
// folder, one section [LanguageN] per language in list order (N from 0):
//   Folder  sub-folder of language/ holding the texts (every *.txt in it)
//   Name    display name of the language
//   File    name of the language file of device definitions ("LanEng.xml")
//   Suffix  suffix of help files ("ENG")
//   Flag    one-byte flag handed to the device database (non-zero: the "_W"
//           form of function-information folders)
//   Id      numeric id of the language
// [Languages] Default= gives the index used until the user picks another;
// the user's choice is kept in settings.ini of the user folder.
//
// Text files are UTF-8, one text per line as "number=text"; "\n", "\t" and
// "\\" are escapes; lines starting with '#' and blank lines are ignored.
// A number without a text yields "#<number>", never an empty text.
//
// All operations are thread-safe: workers fetch texts while the user interface
// may switch the language.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "win/singleton.h"

struct tagLanInfo {
  std::uint8_t flag = 0;  // non-zero: function-information folders take their "_W" form
  int id = 0;
  QString fileName;  // language file of device definitions, e.g. "LanEng.xml"
  QString name;      // display name, e.g. "English"
  QString suffix;    // help-file suffix, e.g. "ENG"
  QString folder;    // sub-folder of language/ with the texts
};

class ISysLanServices {
 public:
  ISysLanServices();
  virtual ~ISysLanServices();
  ISysLanServices(const ISysLanServices&) = delete;
  ISysLanServices& operator=(const ISysLanServices&) = delete;

  // 1. Reads the language list and the texts of the current language.
  //    Returns the number of texts loaded (0 when none could be read).
  virtual int LoadLanguageTexts();
  // 2. The text of that number in the current language, "#<number>" when none.
  virtual QString GetLanText(int number);
  // 3. Index of the current language in the list (0 for the first).
  virtual int GetCurLanguage();
  // 4. Switches to the language at `index`: non-zero when switched, 0 when the
  //    index is outside the list or its texts could not be read.
  virtual int SetCurLanguage(int index);
  // 5. The installed languages, in list order (list position = index). The
  //    object lives as long as the service.
  virtual const std::vector<tagLanInfo>* GetLanguageList();

  // The record of the current language (null when no language is installed).
  const tagLanInfo* GetCurLanguageInfo();
  // Where the language files are looked for (default: program folder +
  // "language/"); tests point it elsewhere. Takes effect at the next load.
  void SetLanguageFolder(const QString& folder);
  // Every number that has a text in the language at `index` (sorted).
  std::vector<int> TextNumbers(int index);

 private:
  using TextTable = std::unordered_map<int, QString>;
  void EnsureLoadedLocked();
  bool LoadListLocked();
  bool ReadTexts(const tagLanInfo& lang, TextTable& out) const;
  QString Folder() const;

  mutable std::shared_mutex mutex_;
  bool loaded_ = false;
  QString folder_;
  std::vector<tagLanInfo> languages_;
  int current_ = 0;
  TextTable texts_;
};

// Shorthand for the text of a number in the current language.
inline QString LanText(int number) { return CSingleton<ISysLanServices>::Instance()->GetLanText(number); }

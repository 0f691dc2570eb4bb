// What the RZ330 pages know without a window: the motor-number table, the
// fault codes and their help topics, the 31 motor parameters of an
// absolute-encoder motor with their file tags, the checks of the motor and
// of the UV balance, and the motor parameter files (".txt" and ".csv").
//
// A motor parameter file is read whole before anything is applied: a file
// that is not sound (unreadable, too short, a header without a comma, a
// value that is no number of its parameter or lies outside its range, a line
// whose fields are shifted) is refused with the reason, and the page applies
// nothing of it.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class CFunCode;
struct tagTxtFileLine;

namespace rz330 {

// ---- basic information ------------------------------------------------------

// The model name of the motor with that number ("14000", or the value text
// of H00-05: compared in five-digit form); "--" for a number the table lacks.
QString MotorModelName(const QString& motorNumber);
// The rows of the motor-number table: {five-digit number, model name}.
const std::vector<std::pair<QString, QString>>& MotorTable();

// ---- fault records ----------------------------------------------------------

// The fault code as the drive's records show it: the value text read as a
// decimal number, in lower-case hexadecimal, its last three digits
// (0x0201 -> "201", 0x000A -> "a", 0x1A33 -> "a33").
QString FaultCodeText(const QString& valueText);
// Whether the device's help has a page for the code (53 codes; any case).
bool HasFaultHelp(const QString& code);
// The topic of a fault code: "Err/<code>.html".
QString FaultHelpTopic(const QString& code);
// Where the topic lies: in the folder beside the help file that carries the
// help file's base name ("<dir>/<base>/Err/<code>.html"). Empty for an empty
// help path or a code without help.
QString FaultHelpFile(const QString& helpFilePath, const QString& code);

// ---- motor parameters -------------------------------------------------------

struct tagMotorParam {
  const char* tag;     // file tag, e.g. "Mt_07"
  const char* number;  // function code, e.g. "H00-09"
};
// The 31 parameters in list order.
const std::vector<tagMotorParam>& MotorParams();
// The tag whose value a file writes in hexadecimal.
inline constexpr const char* kHexTag = "Mt_28";
// The motor number of a fresh page.
constexpr int kDefaultMotorNumber = 14000;

// One row of the motor page: its file tag and its parameter (borrowed).
struct struMTParamInfo {
  CFunCode* code = nullptr;
  QString tag;
};

// Motor numbers 14000 to 14999 are the absolute-encoder motors.
bool IsAbsoluteEncoderMotor(unsigned raw);

// The raw number a value cell stands for when it is written: for a
// parameter shown through options the number before the first "-" (the whole
// cell without one; C's leading-number reading), otherwise the cell read as
// the parameter shows its values (CFunCode::ParseShowText: "4.80" of a
// two-decimal parameter is 480), 0 for a cell that is no such value.
long long CellNumber(const CFunCode& code, const QString& cell);
// Whether a parameter is shown through its options.
bool HasOptions(const CFunCode& code);
// The value cell of a raw value: "<value>-<option text>" for a parameter
// with an option of that value, otherwise the parameter's value text as
// every page shows it (CFunCode::GetShowText: its decimals, or "0x" and
// hexadecimal digits).
QString ValueCellText(const CFunCode& code, unsigned raw);
// A raw limit (minimum, maximum) as the parameter shows its values.
QString LimitText(const CFunCode& code, long long raw);

// ---- UV balance -------------------------------------------------------------

// The state check of H30-00 (bits 12-13): 0 passes, otherwise the text of
// the refusal (870, 871, 872).
int UvStateRefusal(unsigned h3000);
// Whether the balance H01-32 (unsigned, 32768 = 1.0) lies within 0.9 .. 1.1.
bool UvBalanceWithin(unsigned raw);

// ---- motor parameter files ---------------------------------------------------

// What a file holds, checked against the page's rows.
struct tagMotorFileData {
  bool ok = false;
  int errorText = 0;     // why the file is refused (ok false): a text number below
  QString error;         // and the line it concerns
  QStringList warnings;  // the model or version of another drive (the values still count)
  bool hasMotorNumber = false;
  int motorNumber = 0;
  // Pending values, by row index of the entries.
  std::vector<std::pair<int, unsigned>> values;
};

// Texts of the reasons (numbers of the language service).
enum : int {
  kTextFileUnreadable = 42400,
  kTextFileTooShort = 42401,
  kTextFileHeader = 42402,
  kTextFileBadValue = 42403,
  kTextFileRange = 42404,
  kTextFileShifted = 42405,
  kTextFileBadMotor = 42406,
  kTextFileSaveFailed = 42407,
  kTextFileNoValues = 42418,
  kTextFileTooLarge = 42419,
  kTextFileModel = 887,
};

// The raw value of a file's value text for a parameter: a decimal with at
// most the parameter's decimals (the form the page writes), or for the hex
// tag "0x" and hexadecimal digits. False for anything else.
bool ParseFileValue(const QString& tag, const QString& text, const CFunCode& code, long long* raw);
// Whether a raw value lies within the parameter's range.
bool InRange(const CFunCode& code, long long raw);

// The largest motor file read (a few hundred short lines are usual).
constexpr qint64 kMaxMotorFileBytes = 1024 * 1024;

// A ".txt" file as the utility library splits it; refused when it names
// neither the motor number nor any parameter of the page.
tagMotorFileData ReadMotorTxt(const std::vector<tagTxtFileLine>& lines, const std::vector<struMTParamInfo>& rows);
// A ".csv" file's lines; `model` and `version` are the device's.
tagMotorFileData ReadMotorCsv(const QStringList& lines, const std::vector<struMTParamInfo>& rows, const QString& model,
                              const QString& version);
// The lines of a saved ".csv" file (current values; each row's own number).
QStringList MotorCsvLines(const QString& model, const QString& version, const QString& motorText, int motorNumber,
                          const std::vector<struMTParamInfo>& rows);
// The fields of a ".csv" line: split at commas, a last empty field dropped.
QStringList CsvFields(const QString& line);

}  // namespace rz330

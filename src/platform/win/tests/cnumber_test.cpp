/*
 * Checks that the win number calls format and read with a dot while the calling thread, or the
 * whole process, runs under a decimal-comma locale. A guard object switches the thread's locale
 * for the scope of a test, and plain snprintf serves as the probe that shows which separator is in
 * force. Both tests skip themselves where no such locale is installed.
 */
#include <gtest/gtest.h>

#include <locale.h>
#include <clocale>
#include <cstdio>
#include <string>
#include <thread>

#include "win/cnumber.h"

namespace {

// The calling thread under a decimal-comma locale for the scope of a test.
class DecimalComma {
 public:
  DecimalComma() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
      locale_ = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
      if (locale_) break;
    }
    // The result may be LC_GLOBAL_LOCALE instead of a locale object, so it is only handed back to
    // uselocale and not freed.
    if (locale_) previous_ = uselocale(locale_);
  }
  ~DecimalComma() {
    if (locale_) {
      // The old locale goes back first, because freeing one the thread still uses is undefined.
      uselocale(previous_);
      freelocale(locale_);
    }
  }
  bool Active() const { return locale_ != nullptr; }

 private:
  locale_t locale_ = nullptr;
  locale_t previous_ = nullptr;
};

std::string Plain(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

TEST(CNumber, FormatsAndReadsWithADotUnderADecimalCommaLocale) {
  DecimalComma comma;
  if (!comma.Active()) GTEST_SKIP() << "no decimal-comma locale installed";
  ASSERT_EQ(Plain("%.1f", 1.5), "1,5") << "the locale is not a decimal-comma one";

  struct Case {
    const char* format;
    double value;
    const char* text;
  } const cases[] = {
      {"%.2f", 655.26, "655.26"}, {"%.3f", -0.5, "-0.500"},   {"%.15G", 1234.5, "1234.5"},
      {"%lf", 2.25, "2.250000"},  {"%.1f", 1e6, "1000000.0"}, {"%g", 1e-7, "1e-07"},
  };
  for (const Case& c : cases) {
    char buf[64];
    const int n = win::CSnprintf(buf, sizeof buf, c.format, c.value);
    EXPECT_STREQ(buf, c.text) << c.format;
    EXPECT_EQ(n, static_cast<int>(std::string(c.text).size()));
    EXPECT_EQ(win::CFormat(c.format, c.value), c.text);
    char* end = nullptr;
    // The expected value takes the opposite route: the comma text, such as 655,26, read by strtod
    // under the comma locale must equal 655.26 read by CStrtod.
    EXPECT_DOUBLE_EQ(win::CStrtod(c.text, &end), std::strtod(Plain(c.format, c.value).c_str(), nullptr));
    EXPECT_EQ(*end, '\0') << c.text;
  }
  EXPECT_DOUBLE_EQ(win::CAtof("3.75 mm"), 3.75);
  EXPECT_DOUBLE_EQ(win::CAtof("3,75"), 3.0);  // a comma ends the number as it does in a file's columns
  EXPECT_EQ(win::CAtoi("-42x"), -42);

  // A text longer than any buffer, and the thread's own locale afterwards.
  const std::string longText = win::CFormat("%0300.2f", 1.5);
  // Width 300 pads the four characters of 1.50 with 296 zeros on the left, hence the offset below.
  EXPECT_EQ(longText.size(), 300u);
  EXPECT_EQ(longText.substr(296), "1.50");
  EXPECT_EQ(Plain("%.1f", 1.5), "1,5");
}

TEST(CNumber, ScopeRestoresTheThreadsLocaleAndPinSetsTheProcessOne) {
  DecimalComma comma;
  if (!comma.Active()) GTEST_SKIP() << "no decimal-comma locale installed";
  {
    win::CNumericScope c;
    EXPECT_EQ(Plain("%.1f", 1.5), "1.5");
  }
  EXPECT_EQ(Plain("%.1f", 1.5), "1,5");

  // Copied into a string because a later setlocale call may overwrite the returned text.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 not installed";
  std::string onOther;
  // A new thread has no uselocale override and follows the process locale. This thread still has
  // the one set by comma, so it could not show the change.
  std::thread([&] { onOther = Plain("%.1f", 1.5); }).join();
  EXPECT_EQ(onOther, "1,5");
  win::PinNumericLocale();
  std::thread([&] { onOther = Plain("%.1f", 1.5); }).join();
  EXPECT_EQ(onOther, "1.5");
  std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace

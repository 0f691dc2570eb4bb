#include <gtest/gtest.h>

#include "winui/dialogunits.h"

namespace {

TEST(DialogUnits, MulDivRoundsHalfAwayFromZero) {
  EXPECT_EQ(win::MulDiv(5, 6, 4), 8);  // 7.5
  EXPECT_EQ(win::MulDiv(-5, 6, 4), -8);
  EXPECT_EQ(win::MulDiv(1, 13, 8), 2);                   // 1.625
  EXPECT_EQ(win::MulDiv(2000000000, 3, 4), 1500000000);  // the product does not overflow
  EXPECT_EQ(win::MulDiv(7, 1, 0), -1);
}

TEST(DialogUnits, MsShellDlg8BaseUnits) {
  // A 444 x 310 dialog and controls of the function-code picker.
  EXPECT_EQ(win::MapDialogSize(444, 310), QSize(666, 504));
  EXPECT_EQ(win::MapDialogRect(79, 41, 163, 214), QRect(119, 67, 244, 347));
  EXPECT_EQ(win::MapDialogRect(19, 23, 45, 8), QRect(29, 37, 67, 13));
  // Edges are converted on their own, so neighbours stay adjacent.
  const QRect a = win::MapDialogRect(1, 1, 3, 3);
  const QRect b = win::MapDialogRect(4, 1, 3, 3);
  EXPECT_EQ(a.x() + a.width(), b.x());
}

}  // namespace

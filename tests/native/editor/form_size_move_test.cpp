/*
 * Checks the rules behind the form that sets the selection's position and size by number. Field
 * texts are first read as numbers, then tested against the width and height of the capture area,
 * and each broken rule adds one message. The show mode decides which rules apply. The expected
 * messages are built here from the Turkish wording, so the tests depend on those texts being the
 * current ones.
 */
#include "editor/form_size_move.h"

#include <gtest/gtest.h>

#include "app/message_texts.h"

namespace qv {
namespace {

using TMessages = std::vector<std::string>;

// The Turkish texts with their numbers, as the warning shows them.
std::string WidthGreater(int n) {
  return "Genişlik, ekran genişliğinden (" + std::to_string(n) + " px) büyük olamaz.";
}
std::string HeightGreater(int n) {
  return "Yükseklik, ekran yüksekliğinden (" + std::to_string(n) + " px) büyük olamaz.";
}
std::string LeftOut(int n) {
  return "Sol Konum ekran dışına çıktı. Girilen genişliğe göre en fazla " + std::to_string(n) +
         " px girilebilir.";
}
std::string TopOut(int n) {
  return "Üst Konum ekran dışına çıktı. Girilen yüksekliğe göre en fazla " + std::to_string(n) +
         " px girilebilir.";
}
const std::string WidthZero = "Genişlik sıfır (0)'dan büyük olmalıdır.";
const std::string HeightZero = "Yükseklik sıfır (0)'dan büyük olmalıdır.";

// Values are left, top, width and height. A position is judged by the room the size leaves: 1920 -
// 200 = 1720 is the largest left, so 1800 fails. With a width of 2000 that room would be negative,
// so only the width message appears. The axes are independent: a width that is too large doesn't
// silence the top message, 1080 - 100 = 980.
TEST(SizeMoveRules, EveryFailedRuleInOrderAgainstTheCaptureArea) {
  const struct {
    const char* Name;
    TFormShowMode Mode;
    TResultForm Values;
    int LimitW, LimitH;
    // Compared as a whole list, so a missing, extra or reordered message fails the case.
    TMessages Expected;
  } cases[] = {
      {"fits", TFormShowMode::fsmFull, {100, 50, 800, 600}, 1920, 1080, {}},
      {"exactly to the edge", TFormShowMode::fsmFull, {1720, 880, 200, 200}, 1920, 1080, {}},
      {"left out", TFormShowMode::fsmFull, {1800, 0, 200, 100}, 1920, 1080, {LeftOut(1720)}},
      {"too wide: no left message",
       TFormShowMode::fsmFull,
       {500, 0, 2000, 100},
       1920,
       1080,
       {WidthGreater(1920)}},
      {"zero size", TFormShowMode::fsmFull, {0, 0, 0, 0}, 1920, 1080, {WidthZero, HeightZero}},
      {"all at once",
       TFormShowMode::fsmFull,
       {10, 1000, 2000, 100},
       1920,
       1080,
       {WidthGreater(1920), TopOut(980)}},
      {"too tall", TFormShowMode::fsmFull, {0, 0, 10, 1081}, 1920, 1080, {HeightGreater(1080)}},
      // Position only: the size rules are not applied, the hidden size still counts.
      {"position only",
       TFormShowMode::fsmXY,
       {1800, 1000, 200, 100},
       1920,
       1080,
       {LeftOut(1720), TopOut(980)}},
      {"position only, hidden size 0", TFormShowMode::fsmXY, {1800, 0, 0, 0}, 1920, 1080, {}},
      {"size only", TFormShowMode::fsmSize, {1800, 1000, 200, 0}, 1920, 1080, {HeightZero}},
      // Two monitors side by side: the selection lives in the whole capture area.
      {"on the second monitor", TFormShowMode::fsmFull, {2500, 200, 800, 600}, 3840, 1080, {}},
      {"beyond the second monitor",
       TFormShowMode::fsmFull,
       {3500, 200, 800, 600},
       3840,
       1080,
       {LeftOut(3040)}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SizeMoveMessages(c.Mode, c.Values, c.LimitW, c.LimitH), c.Expected) << c.Name;
}

TEST(SizeMoveRules, ATranslatedTextGetsItsNumberAndNothingElseOfItsPercentSigns) {
  // The text is a global that the other tests read too, so it is put back at the end. EXPECT_EQ
  // doesn't leave the test when it fails, so the restoring line is still reached.
  const std::string saved = WidthNotGreaterThanScreenW;
  // Only the first %d is replaced. Handed to a printf-style function, this text would make %s and
  // %n look for arguments that were never passed.
  WidthNotGreaterThanScreenW = "%s%n width %d px %d %x%";
  EXPECT_EQ(SizeMoveMessages(TFormShowMode::fsmSize, {0, 0, 5000, 10}, 1920, 1080),
            TMessages({"%s%n width 1920 px %d %x%"}));
  WidthNotGreaterThanScreenW = saved;
}

// A sign is accepted and dropped, so "-40" reads as 40. A space, a letter or a number too large
// for an int makes the whole field 0, which the size rules then report.
TEST(SizeMoveFields, ReadAbsoluteNumbersAndAnythingElseAsZero) {
  const struct {
    const char* Text;
    int Value;
  } cases[] = {{"1920", 1920}, {"0012", 12}, {"", 0},   {"12a", 0},
               {"-40", 40},    {"+7", 7},    {" 5", 0}, {"99999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(SizeFieldValue(c.Text), c.Value) << c.Text;
}

TEST(SizeMoveLayout, ALonePanelIsCentredBelowTheCaptionPanel) {
  // 281 less 19, 43 and the panel's own 52 leaves 167; half of it, 83, below the upper 43 gives
  // 126.
  EXPECT_EQ(SinglePanelTop(281, 19, 0, 43, 52), 126);
  EXPECT_EQ(SinglePanelTop(281, 0, 0, 43, 52), 136);
}

}  // namespace
}  // namespace qv

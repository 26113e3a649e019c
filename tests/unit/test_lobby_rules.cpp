/*
 * Checks the rules that turn lobby input into usable settings: typed numbers, plus and minus
 * steps, the drop time cycle, dialog answers, names and pasted room codes. Numbers out of range
 * are pulled to the nearest limit. Text that is no number gives a default when hosting but no
 * value in the dialog.
 */
#include <gtest/gtest.h>

#include "ui/lobby_rules.h"

using namespace wt;

TEST(LobbySteppers, TargetFieldSteps) {
  struct Case {
    const char* field;
    int delta;
    const char* result;
  };
  // An empty field counts as 15, hence 10 and 20. Stepping up stops at 50 and stepping down at 1,
  // but a step down does not apply the upper limit: 99 - 5 gives 94.
  const Case cases[] = {
      {"3", -5, "1"},   {"3", +5, "8"},   {"48", +5, "50"}, {"", -5, "10"},
      {"", +5, "20"},   {" 12 ", -5, "7"}, {"1", -5, "1"},  {"50", +5, "50"},
      {"99", -5, "94"}, {"0", +5, "5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(step_target_field(c.field, c.delta), c.result) << "'" << c.field << "' " << c.delta;
  }
}

TEST(LobbySteppers, HostingTargetIsClampedOrDefault) {
  EXPECT_EQ(hosting_target_height(""), 15.0);
  EXPECT_EQ(hosting_target_height("99"), 50.0);
  EXPECT_EQ(hosting_target_height("0"), 1.0);
  EXPECT_EQ(hosting_target_height(" 7 "), 7.0);
  EXPECT_EQ(hosting_target_height("x"), 15.0);
}

TEST(LobbySteppers, DropTimeCycle) {
  double d = 10.0;
  std::vector<double> seen;
  for (int i = 0; i < 4; ++i) seen.push_back(d = next_drop_time(d));
  EXPECT_EQ(seen, (std::vector<double>{15.0, 5.0, 10.0, 15.0}));
  EXPECT_EQ(next_drop_time(7.0), 15.0);  // not in the list: counts as the middle one
  EXPECT_EQ(drop_time_caption(15.0), "Drop-Zeit: 15s");
  EXPECT_EQ(target_caption(50.0), "Ziel: 50 Blöcke");
  EXPECT_EQ(mode_caption(other_mode(BattleMode::Race)), "Modus: SURVIVAL");
}

TEST(LobbySteppers, TargetDialogAnswers) {
  EXPECT_EQ(dialog_target_height(std::string("80")), 50.0);
  EXPECT_EQ(dialog_target_height(std::string("0")), 1.0);
  EXPECT_EQ(dialog_target_height(std::string("23")), 23.0);
  EXPECT_FALSE(dialog_target_height(std::string("zwölf")));
  EXPECT_FALSE(dialog_target_height(std::string("")));
  EXPECT_FALSE(dialog_target_height(std::string("12.5")));
  EXPECT_FALSE(dialog_target_height(std::nullopt));
}

TEST(LobbySteppers, ServerNameAndPastedCode) {
  EXPECT_EQ(hosting_server_name("  ", "Anna"), "Anna's Turm");
  EXPECT_EQ(hosting_server_name(" Burg ", "Anna"), "Burg");
  // The cut comes before the trim, so the two leading spaces use up two of the 16 characters.
  // Trimming first would leave "123456  789 0000".
  EXPECT_EQ(pasted_room_code("  123456  789 00000000"), "123456  789 00");  // first 16, trimmed
  EXPECT_EQ(pasted_room_code("Straße 1"), "Straße 1");
  EXPECT_FALSE(pasted_room_code(""));
}

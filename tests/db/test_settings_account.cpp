// The profile tab's name and password changes, after their dialogs, on both
// backends: what is asked of the account, what the tab then shows and says.
#include <gtest/gtest.h>

#include "db_support.h"
#include "ui/player_services.h"
#include "ui/settings_model.h"

using namespace wt;
using wt::test::BackendTest;

namespace {

class SettingsAccount : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (HasFatalFailure()) return;  // no database to set up
    ASSERT_TRUE(db().register_account("Anna", "alt123").ok);
    ASSERT_TRUE(db().register_account("Bella", "b-pass").ok);
    ASSERT_TRUE(db().save_highscore("Anna", 900, 12.0, 20));
    view = profile_view(db().get_account("Anna"), "Anna");
  }
  // The screens' way to the database.
  PlayerServices& records() {
    if (!records_) records_ = database_services(db());
    return *records_;
  }
  ProfileView view;

 private:
  std::unique_ptr<PlayerServices> records_;
};

}  // namespace

TEST_P(SettingsAccount, NameChangeRefusedUnchangedAndAccepted) {
  ASSERT_EQ(view.password, "alt123");

  // Cancelled, blank, or the shown name again: the account is not asked, nothing is said.
  for (const std::optional<std::string>& answer :
       {std::optional<std::string>{}, std::optional<std::string>{"   "}, std::optional<std::string>{" Anna "}}) {
    const AccountChange none = apply_new_name(records(), view, answer);
    EXPECT_FALSE(none.applied);
    EXPECT_FALSE(none.feedback.has_value());
  }

  struct Refusal {
    const char* answer;
    const char* message;
  };
  for (const Refusal& r : {Refusal{"bella", "Dieser Benutzername ist bereits vergeben!"},
                           Refusal{"ANNA", "Dieser Benutzername ist bereits vergeben!"},  // case only: taken by itself
                           Refusal{"Al", "Neuer Name muss mind. 3 Zeichen lang sein!"}}) {
    const AccountChange refused = apply_new_name(records(), view, std::string(r.answer));
    EXPECT_FALSE(refused.applied) << r.answer;
    ASSERT_TRUE(refused.feedback) << r.answer;
    EXPECT_EQ(refused.feedback->text, r.message);
    EXPECT_EQ(refused.feedback->color, DANGER_COLOR);
    EXPECT_EQ(view.name, "Anna");
  }

  const AccountChange accepted = apply_new_name(records(), view, std::string(" Carla "));
  EXPECT_TRUE(accepted.applied);
  ASSERT_TRUE(accepted.feedback);
  EXPECT_EQ(accepted.feedback->text, "Benutzername erfolgreich zu 'Carla' geändert!");
  EXPECT_EQ(accepted.feedback->color, SUCCESS_COLOR);
  EXPECT_EQ(view.name, "Carla");
  EXPECT_FALSE(db().get_account("Anna").has_value());
  EXPECT_TRUE(db().login_account("Carla", "alt123").ok);
  // The leaderboard row goes along with the account.
  const auto top = db().get_top_highscores();
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].player_name, "Carla");
}

TEST_P(SettingsAccount, PasswordChangeStoresTheAnswerWithoutSurroundingBlanks) {
  const AccountChange changed = apply_new_password(records(), view, std::string("  neu 456  "));
  EXPECT_TRUE(changed.applied);
  ASSERT_TRUE(changed.feedback);
  EXPECT_EQ(changed.feedback->text, "Passwort erfolgreich geändert!");
  EXPECT_EQ(view.password, "neu 456");
  EXPECT_TRUE(db().login_account("Anna", "neu 456").ok);
  EXPECT_FALSE(db().login_account("Anna", "  neu 456  ").ok);
  EXPECT_EQ(db().get_account("Anna")->password_plain, "neu 456");

  // Too short once trimmed: refused in red, the shown password stays.
  const AccountChange refused = apply_new_password(records(), view, std::string(" ab "));
  EXPECT_FALSE(refused.applied);
  ASSERT_TRUE(refused.feedback);
  EXPECT_EQ(refused.feedback->text, "Passwort muss mind. 3 Zeichen lang sein!");
  EXPECT_EQ(refused.feedback->color, DANGER_COLOR);
  EXPECT_EQ(view.password, "neu 456");

  EXPECT_FALSE(apply_new_password(records(), view, std::nullopt).feedback.has_value());
  EXPECT_FALSE(apply_new_password(records(), view, std::string("   ")).feedback.has_value());
  EXPECT_TRUE(db().login_account("Anna", "neu 456").ok);
}

INSTANTIATE_TEST_SUITE_P(Backends, SettingsAccount, ::testing::Values(Backend::SQLite, Backend::MySQL),
                         wt::test::backend_param_name);

/*
 * Checks the table of application commands, the lookup by name, and the dispatch of a call to its
 * handler. A handler is either inline, answering before dispatch returns, or a TaskCommand. Calls
 * are built by hand with a null AppHandle and a Resolver that counts answers, so the tests can
 * tell a command that answered once from a name that was declined and left unanswered.
 */
#include "dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace shell {
namespace {

// Which alternative of the handler variant a command is expected to hold.
enum class Runs { Inline, Task };

TEST(FindAppCommand, ServesExactlyTheSeventeenNames) {
  const std::pair<std::string_view, Runs> served[] = {
      {"vesko_window_ctl", Runs::Task},
      {"vesko_open_window", Runs::Task},
      {"vesko_open_app_window", Runs::Inline},
      {"vesko_gate_open", Runs::Inline},
      {"vesko_gate_show", Runs::Inline},
      {"vesko_app_ready", Runs::Inline},
      {"vesko_update_begin", Runs::Inline},
      {"vesko_update_chunk", Runs::Inline},
      {"vesko_update_install", Runs::Inline},
      {"vesko_signin_mint", Runs::Task},
      {"vesko_signin_share", Runs::Task},
      {"vesko_signin_state", Runs::Inline},
      {"vesko_signin_forget", Runs::Task},
      {"vesko_signin_forget_here", Runs::Task},
      {"tts_available", Runs::Inline},
      {"tts_speak", Runs::Inline},
      {"tts_stop", Runs::Inline},
  };
  // The sizes must match before the loop, which indexes both tables with the same i. This also
  // catches a command added to the table but not listed here.
  ASSERT_EQ(app_commands().size(), std::size(served));
  for (size_t i = 0; i < std::size(served); ++i) {
    const auto& [name, runs] = served[i];
    SCOPED_TRACE(name);
    EXPECT_EQ(app_commands()[i].name, name);
    const AppCommand* command = find_app_command(name);
    ASSERT_NE(command, nullptr);
    // The lookup must return a pointer to the entry in the table itself, not to an equal copy.
    EXPECT_EQ(command, &app_commands()[i]);
    EXPECT_EQ(std::holds_alternative<TaskCommand>(command->handler), runs == Runs::Task);
    // The handler types differ, so a generic lambda checks whichever pointer the variant holds.
    std::visit([](auto handler) { EXPECT_NE(handler, nullptr); }, command->handler);
  }
}

// The order matters as well as the content. The three extra names are permitted yet have no
// handler, and they appear again in kDeclined, where the lookup must return null for them.
TEST(PermittedCommandNames, AreTheServedNamesThenTheThreeUnservedOnes) {
  std::vector<std::string> expected;
  for (const AppCommand& command : app_commands()) expected.emplace_back(command.name);
  expected.insert(expected.end(), {"rilo_devtools", "rilo_private_window", "rilo_set_options"});
  EXPECT_EQ(permitted_command_names(), expected);
}

// Near misses of served names: changed case, a space at either end, one character too few or too
// many. They show that the match is on the whole name, byte for byte.
const char* const kDeclined[] = {
    "tts_Stop", "TTS_STOP", "tts_stop ", " tts_stop", "tts_sto", "tts_stopp", "", "rilo_devtools",
    "rilo_private_window", "rilo_set_options", "vesko_gate_opeN", "vesko_signin_forget_her",
    "vesko_signin_forget_heree", "plugin:window|show",
};

TEST(FindAppCommand, DeclinesEveryOtherName) {
  for (const char* name : kDeclined) {
    SCOPED_TRACE(name);
    EXPECT_EQ(find_app_command(name), nullptr);
  }
  // The length 9 takes in the NUL after the eight letters; the array above cannot hold this case
  // because its entries end at the first NUL.
  EXPECT_EQ(find_app_command(std::string_view("tts_stop\0", 9)), nullptr);
}

TEST(DispatchAppCommand, DeclinedCallsAreLeftUnanswered) {
  for (const char* name : kDeclined) {
    SCOPED_TRACE(name);
    // The callback holds its own share of the counter, so the counter lives as long as the
    // Resolver does.
    auto answers = std::make_shared<std::atomic<int>>(0);
    fw::Invoke call{name, fw::Json::object(), std::nullopt, fw::AppHandle(nullptr),
                    fw::Resolver([answers](fw::CommandResult) { ++*answers; })};
    EXPECT_FALSE(app_invoke_handler(call));
    EXPECT_EQ(*answers, 0);
    EXPECT_EQ(call.cmd, name);  // the framework answers with the name as it was sent
  }
}

// Starts with a count of zero and a null result, so a call that was never answered shows up in the
// count.
struct Answer {
  int count = 0;
  fw::CommandResult result = fw::Json(nullptr);
};

// Runs an inline command through the dispatcher and gives its one answer.
Answer dispatch_inline(const std::string& name, fw::Json args, std::optional<fw::WindowHandle> window = std::nullopt) {
  // Shared with the callback, which would still write to valid memory if it ran after this
  // function had returned.
  auto answer = std::make_shared<Answer>();
  fw::Invoke call{name, std::move(args), std::move(window), fw::AppHandle(nullptr),
                  fw::Resolver([answer](fw::CommandResult r) {
                    ++answer->count;
                    answer->result = std::move(r);
                  })};
  EXPECT_TRUE(dispatch_app_command(call));
  // The copy is taken as soon as dispatch returns, so a later answer would be missed. That is why
  // this helper suits inline commands and not task ones.
  return *answer;
}

TEST(DispatchAppCommand, InlineArgumentErrorsComeBeforeTheBody) {
  // The address check would refuse these with its own text; the argument error wins.
  const Answer missing = dispatch_inline("vesko_open_app_window", fw::Json::object());
  EXPECT_EQ(missing.count, 1);
  EXPECT_FALSE(missing.result.ok());
  EXPECT_NE(missing.result.error().find("missing required key url"), std::string::npos) << missing.result.error();

  // The key is present but holds a number, so this takes the other error path: the message must
  // name both the argument and the command.
  const Answer wrong_type = dispatch_inline("vesko_open_app_window", fw::Json{{"url", 5}});
  EXPECT_EQ(wrong_type.count, 1);
  EXPECT_FALSE(wrong_type.result.ok());
  EXPECT_TRUE(wrong_type.result.error().starts_with("invalid args `url` for command `vesko_open_app_window`: "))
      << wrong_type.result.error();
}

// A well-formed url gets past the argument check, so this error comes from the command body.
// Finding it right after dispatch shows that the body ran within the call.
TEST(DispatchAppCommand, InlineBodyAnswersBeforeReturning) {
  const Answer refused = dispatch_inline("vesko_open_app_window", fw::Json{{"url", "https://evil.test/"}});
  EXPECT_EQ(refused.count, 1);
  EXPECT_FALSE(refused.result.ok());
  EXPECT_EQ(refused.result.error(), "foreign host refused");
}

TEST(DispatchAppCommand, WindowCommandsNeedACallingWindow) {
  // dispatch_inline passes no window by default. Each of these commands must then answer once with
  // a non-empty error, whose wording is left open here.
  for (const char* name : {"vesko_gate_open", "vesko_gate_show", "vesko_app_ready", "vesko_signin_state"}) {
    SCOPED_TRACE(name);
    const Answer answer = dispatch_inline(name, fw::Json::object());
    EXPECT_EQ(answer.count, 1);
    EXPECT_FALSE(answer.result.ok());
    EXPECT_FALSE(answer.result.error().empty());
  }
}

}  // namespace
}  // namespace shell

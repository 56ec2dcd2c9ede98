#include "dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace shell {
namespace {

TEST(FindAppCommand, ServesExactlyTheSeventeenNames) {
  const std::pair<const char*, AppCommand> served[] = {
      {"tts_available", AppCommand::TtsAvailable},
      {"tts_speak", AppCommand::TtsSpeak},
      {"tts_stop", AppCommand::TtsStop},
      {"vesko_gate_open", AppCommand::GateOpen},
      {"vesko_gate_show", AppCommand::GateShow},
      {"vesko_app_ready", AppCommand::AppReady},
      {"vesko_update_begin", AppCommand::UpdateBegin},
      {"vesko_update_chunk", AppCommand::UpdateChunk},
      {"vesko_update_install", AppCommand::UpdateInstall},
      {"vesko_window_ctl", AppCommand::WindowCtl},
      {"vesko_open_window", AppCommand::OpenWindow},
      {"vesko_open_app_window", AppCommand::OpenAppWindow},
      {"vesko_signin_mint", AppCommand::SigninMint},
      {"vesko_signin_share", AppCommand::SigninShare},
      {"vesko_signin_state", AppCommand::SigninState},
      {"vesko_signin_forget", AppCommand::SigninForget},
      {"vesko_signin_forget_here", AppCommand::SigninForgetHere},
  };
  for (const auto& [name, command] : served) {
    SCOPED_TRACE(name);
    EXPECT_EQ(find_app_command(name), command);
  }
}

const char* const kDeclined[] = {
    "tts_Stop", "TTS_STOP", "tts_stop ", " tts_stop", "tts_sto", "tts_stopp", "", "rilo_devtools",
    "rilo_private_window", "rilo_set_options", "vesko_gate_opeN", "vesko_signin_forget_her",
    "vesko_signin_forget_heree", "plugin:window|show",
};

TEST(FindAppCommand, DeclinesEveryOtherName) {
  for (const char* name : kDeclined) {
    SCOPED_TRACE(name);
    EXPECT_EQ(find_app_command(name), std::nullopt);
  }
  EXPECT_EQ(find_app_command(std::string_view("tts_stop\0", 9)), std::nullopt);
}

TEST(DispatchAppCommand, DeclinedCallsAreLeftUnanswered) {
  for (const char* name : kDeclined) {
    SCOPED_TRACE(name);
    auto answers = std::make_shared<std::atomic<int>>(0);
    fw::Invoke call{name, fw::Json::object(), std::nullopt, fw::AppHandle(nullptr),
                    fw::Resolver([answers](fw::CommandResult) { ++*answers; })};
    EXPECT_FALSE(app_invoke_handler(call));
    EXPECT_EQ(*answers, 0);
    EXPECT_EQ(call.cmd, name);  // the framework answers with the name as it was sent
  }
}

struct Answer {
  int count = 0;
  fw::CommandResult result;
};

// Runs an inline command through the dispatcher and gives its one answer.
Answer dispatch_inline(const std::string& name, fw::Json args, std::optional<fw::WindowHandle> window = std::nullopt) {
  auto answer = std::make_shared<Answer>();
  fw::Invoke call{name, std::move(args), std::move(window), fw::AppHandle(nullptr),
                  fw::Resolver([answer](fw::CommandResult r) {
                    ++answer->count;
                    answer->result = std::move(r);
                  })};
  EXPECT_TRUE(dispatch_app_command(call));
  return *answer;
}

TEST(DispatchAppCommand, InlineArgumentErrorsComeBeforeTheBody) {
  // The address check would refuse these with its own text; the argument error wins.
  const Answer missing = dispatch_inline("vesko_open_app_window", fw::Json::object());
  EXPECT_EQ(missing.count, 1);
  EXPECT_FALSE(missing.result.ok);
  EXPECT_NE(missing.result.error.find("missing required key url"), std::string::npos) << missing.result.error;

  const Answer wrong_type = dispatch_inline("vesko_open_app_window", fw::Json{{"url", 5}});
  EXPECT_EQ(wrong_type.count, 1);
  EXPECT_FALSE(wrong_type.result.ok);
  EXPECT_TRUE(wrong_type.result.error.starts_with("invalid args `url` for command `vesko_open_app_window`: "))
      << wrong_type.result.error;
}

TEST(DispatchAppCommand, InlineBodyAnswersBeforeReturning) {
  const Answer refused = dispatch_inline("vesko_open_app_window", fw::Json{{"url", "https://evil.test/"}});
  EXPECT_EQ(refused.count, 1);
  EXPECT_FALSE(refused.result.ok);
  EXPECT_EQ(refused.result.error, "foreign host refused");
}

TEST(DispatchAppCommand, WindowCommandsNeedACallingWindow) {
  for (const char* name : {"vesko_gate_open", "vesko_gate_show", "vesko_app_ready", "vesko_signin_state"}) {
    SCOPED_TRACE(name);
    const Answer answer = dispatch_inline(name, fw::Json::object());
    EXPECT_EQ(answer.count, 1);
    EXPECT_FALSE(answer.result.ok);
    EXPECT_FALSE(answer.result.error.empty());
  }
}

}  // namespace
}  // namespace shell

/*
 * Checks the speech commands, from the pure helpers for rate, language and text up to tts_speak,
 * tts_stop and tts_available. The command tests put a recording script named spd-say on a private
 * PATH and read its log to see what was run, in which order and with which streams. Speaking first
 * cancels earlier speech with -C and then starts the new one, so one call adds two runs to the
 * log.
 */
#include "commands/speech.h"
#include "commands/speech_backend.h"
#include "commands/speech_text.h"

#include "update_test_support.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using Args = std::vector<std::string>;

TEST(SpeechRate, MapsAroundOneWithHalvesAwayFromZero) {
  const std::pair<float, int> cases[] = {
      {1.0f, 0},   {1.5f, 50},   {0.755f, -25}, {7.0f, 100},  {0.1f, -90},  {0.5f, -50},
      {2.0f, 100}, {0.05f, -90}, {-3.0f, -90},  {1.994f, 99}, {1.995f, 100}, {0.0f, -90},
      {0.25f, -75}, {1.125f, 13},
  };
  for (const auto& [rate, value] : cases) EXPECT_EQ(speech_rate_value(rate), value) << rate;
}

TEST(SpeechLanguage, PartBeforeTheFirstSeparator) {
  // Either '-' or '_' ends the part, whichever comes first, so "zh_Hant-TW" gives "zh". A leading
  // separator leaves nothing.
  const std::pair<std::string, std::string> cases[] = {
      {"fa-IR", "fa"}, {"en_US", "en"}, {"-x", ""}, {"", ""}, {"de", "de"}, {"zh_Hant-TW", "zh"}, {"sr-Latn_RS", "sr"},
  };
  for (const auto& [lang, part] : cases) EXPECT_EQ(language_part(lang), part) << lang;
}

// The limit counts scalar values and not bytes, so a cut never splits a character: 401 emoji are
// cut to 400, which is 400 * 4 = 1600 bytes.
TEST(SpeechText, CutsAt400ScalarValues) {
  std::string persian;
  for (int i = 0; i < 400; ++i) persian += "\xd8\xb3";  // U+0633, two bytes
  EXPECT_EQ(first_scalars(persian, 400), persian);
  EXPECT_EQ(first_scalars(persian + "\xd8\xb3", 400), persian);
  EXPECT_EQ(first_scalars(std::string(1000, 'a'), 400), std::string(400, 'a'));
  const std::string emoji = "\xf0\x9f\x98\x80";  // four bytes, one scalar value
  std::string emojis;
  for (int i = 0; i < 401; ++i) emojis += emoji;
  EXPECT_EQ(first_scalars(emojis, 400).size(), 1600u);
  EXPECT_EQ(first_scalars("ab", 400), "ab");
  EXPECT_EQ(first_scalars("", 400), "");
}

TEST(SpeechText, BlankIsUnicodeWhiteSpaceOnly) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"   \n\r\n\t ", true},
      {"\xe3\x80\x80\xc2\xa0\xe2\x80\xa8", true},  // ideographic space, no-break space, line separator
      {" a ", false},
      {"\xe2\x80\x8b", false},  // zero-width space is not white space
      {"\x0b\x0c", true},
      {"\xff", false},
  };
  for (const auto& [text, blank] : cases) EXPECT_EQ(is_blank(text), blank) << testing::PrintToString(text);
}

// The "--" ends the options, so a text such as "-C" is spoken and not taken as the cancel flag. A
// missing language leaves out -l, while an empty one still passes -l with an empty value.
TEST(SpeechText, ArgumentVector) {
  EXPECT_EQ(speak_arguments("hi", std::nullopt, 1.0f), (Args{"-r", "0", "--", "hi"}));
  EXPECT_EQ(speak_arguments("hi", "fa-IR", 0.5f), (Args{"-r", "-50", "-l", "fa", "--", "hi"}));
  EXPECT_EQ(speak_arguments("-C", "", 2.0f), (Args{"-r", "100", "-l", "", "--", "-C"}));
}

// spd-say and which on a PATH of their own: a recording stand-in and the real which.
class SpeechCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The cached probe result outlives a single test, so it is reset here; otherwise the answer of
    // an earlier test would carry over.
    speech_probe_cache() = {};
    fs::create_directory(bin);
    // PATH holds nothing but this directory, so tools looked up by name have to be linked into it.
    fs::create_symlink("/usr/bin/which", bin / "which");
    fs::create_symlink("/usr/bin/readlink", bin / "readlink");
    write_executable(bin / "spd-say", recording_script(log));
  }

  // Waits for the log to reach the given number of runs, because the speech is not waited for by
  // the command that starts it. The result can hold fewer runs if they never arrive, so callers
  // check the size before indexing.
  std::vector<Args> runs(size_t at_least) {
    std::vector<Args> out;
    for (auto& run : wait_for_runs(log, at_least)) out.push_back(run.args);
    return out;
  }

  // The order of these members matters: bin and log are built from scratch, and path from bin.
  // Destruction goes the other way, so path goes before the directory does.
  ScratchDir scratch;
  fs::path bin = scratch.path() / "bin";
  fs::path log = scratch.path() / "spd-say.log";
  ScopedEnv path{"PATH", bin.native()};
};

// speech_backend looks again on each call, so removing a program changes the next answer. Both
// which and spd-say have to be present.
TEST_F(SpeechCommandsTest, BackendIsFoundThroughWhich) {
  EXPECT_EQ(speech_backend(), std::optional<std::string>("spd-say"));
  fs::remove(bin / "spd-say");
  EXPECT_EQ(speech_backend(), std::nullopt);
  write_executable(bin / "spd-say", recording_script(log));
  fs::remove(bin / "which");
  EXPECT_EQ(speech_backend(), std::nullopt);
  EXPECT_FALSE(fs::exists(log));  // the probe never runs spd-say itself
}

TEST_F(SpeechCommandsTest, SpeakCancelsThenSpeaks) {
  const struct {
    std::string text;
    std::optional<std::string> lang;
    float rate;
    Args speak;
  } cases[] = {
      {"hello", std::nullopt, 1.0f, {"-r", "0", "--", "hello"}},
      {"salam", "fa-IR", 1.5f, {"-r", "50", "-l", "fa", "--", "salam"}},
      {"-C", "en_US", 0.755f, {"-r", "-25", "-l", "en", "--", "-C"}},
      {"  padded  ", "", 7.0f, {"-r", "100", "-l", "", "--", "  padded  "}},
      {"--help", std::nullopt, 0.1f, {"-r", "-90", "--", "--help"}},
  };
  // The log grows across the cases, so the wanted total rises by two each time. In the third case
  // it is 6, with the cancel at index 4 and the speech at index 5.
  size_t expected_runs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto result = tts_speak(c.text, c.lang, c.rate);
    ASSERT_TRUE(result.ok()) << result.error();
    // Success carries a JSON null, not a missing result.
    EXPECT_TRUE(result->is_null());
    expected_runs += 2;
    auto all = runs(expected_runs);
    ASSERT_EQ(all.size(), expected_runs);
    EXPECT_EQ(all[expected_runs - 2], Args{"-C"});
    EXPECT_EQ(all[expected_runs - 1], c.speak);
  }
}

TEST_F(SpeechCommandsTest, StreamsOfTheCancelAndTheSpeech) {
  ASSERT_TRUE(tts_speak("hello", std::nullopt, 1.0f).ok());
  auto all = wait_for_runs(log, 2);
  ASSERT_EQ(all.size(), 2u);
  const RecordedRun& cancel = all[0];
  const RecordedRun& speech = all[1];
  // The cancel inherits our three streams. The speech keeps our stdin but sends its output and
  // errors to /dev/null.
  EXPECT_EQ(cancel.stdin_target, fd_target(0));
  EXPECT_EQ(cancel.stdout_target, fd_target(1));
  EXPECT_EQ(cancel.stderr_target, fd_target(2));
  EXPECT_EQ(speech.stdin_target, fd_target(0));
  EXPECT_EQ(speech.stdout_target, "/dev/null");
  EXPECT_EQ(speech.stderr_target, "/dev/null");
}

TEST_F(SpeechCommandsTest, LongTextIsCut) {
  ASSERT_TRUE(tts_speak(std::string(1000, 'a'), std::nullopt, 1.0f).ok());
  auto all = runs(2);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].back(), std::string(400, 'a'));
  std::string persian;
  // 400 two-byte characters make 800 bytes, which must pass uncut because the limit is not in
  // bytes.
  for (int i = 0; i < 400; ++i) persian += "\xd9\x81";
  ASSERT_TRUE(tts_speak(persian, "fa", 1.0f).ok());
  all = runs(4);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3].back(), persian);
}

TEST_F(SpeechCommandsTest, BlankTextRunsNothing) {
  for (const char* blank : {"", "   \n \r\n\t", "\xe3\x80\x80"}) {
    auto result = tts_speak(blank, "fa", 1.0f);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result->is_null());
  }
  // Blank after the cut: 400 spaces, then words.
  ASSERT_TRUE(tts_speak(std::string(400, ' ') + "words", std::nullopt, 1.0f).ok());
  // A child started by mistake would need a moment to write its log, so the test waits before
  // checking that there is none.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(log));
}

// A missing backend is an error for speaking but not for stopping, which succeeds with null, or
// for the availability query, which answers false.
TEST_F(SpeechCommandsTest, WithoutBackend) {
  fs::remove(bin / "spd-say");
  auto speak = tts_speak("hello", std::nullopt, 1.0f);
  ASSERT_FALSE(speak.ok());
  EXPECT_EQ(speak.error(), "no tts backend");
  auto stop = tts_stop();
  ASSERT_TRUE(stop.ok());
  EXPECT_TRUE(stop->is_null());
  auto available = tts_available();
  ASSERT_TRUE(available.ok());
  EXPECT_EQ(*available, false);
}

TEST_F(SpeechCommandsTest, WithoutWhichThereIsNoBackend) {
  fs::remove(bin / "which");
  auto speak = tts_speak("hello", std::nullopt, 1.0f);
  ASSERT_FALSE(speak.ok());
  EXPECT_EQ(speak.error(), "no tts backend");
  EXPECT_EQ(tts_available().value(), false);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(log));
}

TEST_F(SpeechCommandsTest, StopCancelsAndWaits) {
  auto stop = tts_stop();
  ASSERT_TRUE(stop.ok());
  EXPECT_TRUE(stop->is_null());
  // Waited for: the run is recorded by the time the command answers.
  auto all = read_runs(log);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].args, Args{"-C"});
}

TEST_F(SpeechCommandsTest, FailingCancelIsIgnored) {
  // The added case makes the cancel exit with 3 after it has been recorded. The stop adds one run
  // and the speak two, hence the three expected below.
  write_executable(bin / "spd-say", recording_script(log) + "case \"$1\" in -C) exit 3;; esac\n");
  ASSERT_TRUE(tts_stop().ok());
  ASSERT_TRUE(tts_speak("hello", std::nullopt, 1.0f).ok());
  EXPECT_EQ(runs(3).size(), 3u);
}

TEST_F(SpeechCommandsTest, AvailabilityIsProbedOnce) {
  EXPECT_EQ(tts_available().value(), true);
  fs::remove(bin / "spd-say");
  // tts_available keeps its first answer, whether true or false, until the cache is reset.
  // tts_speak looks for the backend afresh, so the two can disagree, as they do here and again at
  // the end.
  EXPECT_EQ(tts_available().value(), true);
  EXPECT_EQ(tts_speak("hello", std::nullopt, 1.0f).error(), "no tts backend");

  speech_probe_cache() = {};
  EXPECT_EQ(tts_available().value(), false);
  write_executable(bin / "spd-say", recording_script(log));
  EXPECT_EQ(tts_available().value(), false);
  EXPECT_TRUE(tts_speak("hello", std::nullopt, 1.0f).ok());
}

TEST_F(SpeechCommandsTest, TextWithANulByteIsRefused) {
  // The text is passed as a program argument, so it meets the same refusal of NUL characters as
  // any ChildCommand.
  auto result = tts_speak(std::string("a\0b", 3), std::nullopt, 1.0f);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "argument contains a NUL character");
}

}  // namespace
}  // namespace shell

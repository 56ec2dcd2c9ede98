/*
 * Runs real programs to check the three ways of starting a child: run_and_wait, start_detached and
 * start_unparented. Each takes a ChildCommand made of a program, its arguments and a choice of
 * streams, and returns either a result or an error text.
 */
#include "commands/child_process.h"
#include "update_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

namespace shell {
namespace {

using testing_support::read_file;
using testing_support::ScratchDir;

TEST(RunAndWait, GivesTheExitStatusOrWhyItCouldNotStart) {
  // Exit status 3 is still an ok result; an error means that the program could not be started.
  const auto status = run_and_wait({"sh", {"-c", "exit 3"}, Streams::OutputsToDevNull});
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(status.value(), 3);

  const auto missing = run_and_wait({"/nonexistent/program", {}, Streams::Inherit});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(ChildCommand, EveryWayToStartRefusesAnArgumentWithANul) {
  // The explicit length 8 keeps the NUL and the "x" after it in the string. An argument passed to
  // exec ends at its first NUL, so the shell would have seen just "exit 0".
  const ChildCommand command{"sh", {"-c", std::string("exit 0\0x", 8)}, Streams::Inherit};
  const auto waited = run_and_wait(command);
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error(), "argument contains a NUL character");
  const auto detached = start_detached(command);
  ASSERT_FALSE(detached.ok());
  EXPECT_EQ(detached.error(), "argument contains a NUL character");
  const auto unparented = start_unparented(command);
  ASSERT_FALSE(unparented.ok());
  EXPECT_EQ(unparented.error(), "argument contains a NUL character");
}

TEST(StartUnparented, TheProgramRunsAsNoChildOfOurs) {
  ScratchDir scratch;
  const auto partial = scratch.path() / "partial";
  const auto written = scratch.path() / "parent";
  // Written whole, then renamed, so the test never reads half a line.
  const std::string script = "echo $PPID > '" + partial.native() + "' && mv '" + partial.native() + "' '" +
                             written.native() + "'";
  const auto started = start_unparented({"sh", {"-c", script}, Streams::Inherit});
  ASSERT_TRUE(started.ok()) << started.error();
  // The script runs on its own, so the test polls for its file and gives up after 20 seconds
  // instead of hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(written) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(std::filesystem::exists(written));
  const std::string parent = read_file(written);
  ASSERT_FALSE(parent.empty());
  // $PPID is the parent the shell saw at its start; our own pid there would mean it was a direct
  // child.
  EXPECT_NE(std::stol(parent), static_cast<long>(::getpid()));

  const auto missing = start_unparented({"/nonexistent/program", {}, Streams::Inherit});
  ASSERT_FALSE(missing.ok());
  // The error has to name the program here, whereas run_and_wait above gives the bare system text.
  EXPECT_NE(missing.error().find("/nonexistent/program"), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace shell

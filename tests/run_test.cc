/*
 * Lays out the sample BBS in a fresh folder, runs the built program there once and checks its exit
 * status and closing message.
 */
#include <gtest/gtest.h>

#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

TEST(ProgramRun, SampleBbsRunsToTheClosingMessage) {
  TempDir dir;
  LayOutSample(dir);
  const ProgramResult result = RunProgram(dir.path());
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find(">  Everything ready! Have a nice day!"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace orvanta::testing

// The headless match runner's command line: every value must fit whole, and
// the exit status says whether the arguments were refused (2), the match
// could not be played to its end (1) or it was (0).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int status = -1;
  std::string output;
};

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

Outcome run(const std::vector<std::string>& args) {
  std::string command = MATCH_RUNNER;
  for (const auto& arg : args) command += " " + quoted(arg);
  command += " 2>&1";
  Outcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::array<char, 4096> chunk{};
  while (const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), pipe)) outcome.output.append(chunk.data(), got);
  const int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(MatchRunner, RefusesArgumentsThatDoNotFitWithTheReason) {
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"--seed", "abc"}, "--seed: not a whole number"},
      {{"--seed", "12x"}, "--seed: not a whole number"},
      {{"--seed", ""}, "--seed: not a whole number"},
      {{"--seed", " 5"}, "--seed: not a whole number"},
      {{"--seed", "-1"}, "--seed: not a whole number"},
      {{"--seed", "2147483648"}, "--seed: not a whole number"},
      {{"--seed", "9223372036854775807"}, "--seed: not a whole number"},
      {{"--seed", "99999999999999999999"}, "--seed: not a whole number"},
      {{"--seconds", "99999999999"}, "--seconds: not a round length preset"},
      {{"--seconds", "90"}, "--seconds: not a round length preset"},
      {{"--seconds", "45.0"}, "--seconds: not a round length preset"},
      {{"--cash", "1234"}, "--cash: not an opening cash"},
      {{"--cash", "5000.5"}, "--cash: not an opening cash"},
      {{"--format", "ffa5"}, "--format: not a match format"},
      {{"--map", "moon"}, "--map: not a battlefield id"},
      {{"--rules", "casual"}, "--rules: neither ranked nor open"},
      {{"--assets", ""}, "--assets: empty"},
      {{"--seed"}, "--seed: unknown option or missing value"},
      {{"--colour", "red"}, "--colour: unknown option"},
  };
  for (const auto& c : cases) {
    const auto outcome = run(c.args);
    EXPECT_EQ(outcome.status, 2) << c.args[0] << ": " << outcome.output;
    EXPECT_EQ(outcome.output.rfind(std::string("match_runner: ") + c.reason, 0), 0u)
        << c.args[0] << ": " << outcome.output;
  }
}

TEST(MatchRunner, PlaysAWholeMatchFromThePackageBesideItsBuildFolder) {
  const auto played = run({"--seed", "2147483647", "--seconds", "45"});
  EXPECT_EQ(played.status, 0) << played.output;
  EXPECT_NE(played.output.find("match seed 2147483647 "), std::string::npos) << played.output;
  EXPECT_NE(played.output.find("match winner "), std::string::npos) << played.output;
  // A package folder that holds no maps' manifests cannot be played on.
  const auto unpackaged = run({"--assets", "/nonexistent", "--map", "supplied32_desert_arena"});
  EXPECT_EQ(unpackaged.status, 1) << unpackaged.output;
}

}  // namespace

// Every input that once made a reader crash or hang goes through its harness again, under the sanitizers.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/unit/check.h"

#define KARVETH_HARNESS(name) extern "C" int Fuzzinput_##name(const uint8_t* data, size_t size);
#include "harnesses.inc"
#undef KARVETH_HARNESS

namespace {

struct Harness {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
};

#define KARVETH_HARNESS(name) {#name, Fuzzinput_##name},
// An input that once hung its reader must now pass quickly; the fuzzer gave each input ten seconds.
constexpr std::chrono::seconds kPatience{5};

constexpr Harness kHarnesses[] = {
#include "harnesses.inc"
};
#undef KARVETH_HARNESS

std::vector<std::filesystem::path> Keptinputs(const char* harness) {
  const std::filesystem::path folder = std::filesystem::path(KARVETH_FUZZINPUTS) / harness;
  std::vector<std::filesystem::path> inputs;
  if (!std::filesystem::is_directory(folder)) return inputs;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

}  // namespace

TEST_CASE("fuzz: every kept input goes through its reader again without a fault") {
  for (const Harness& harness : kHarnesses) {
    for (const std::filesystem::path& input : Keptinputs(harness.name)) {
      const std::string name = input.string();
      CAPTURE(name);
      std::ifstream file(input, std::ios::binary);
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
      const auto began = std::chrono::steady_clock::now();
      CHECK(harness.run(bytes.data(), bytes.size()) == 0);
      CHECK(std::chrono::steady_clock::now() - began < kPatience);
    }
  }
}

// Reading a settings file at its size cap, laid out to be worst for a reader
// that looks names up by scanning: one section of distinct keys, or as many
// one-key sections as fit. The time per byte stays flat as the file grows.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/config_file.h"

namespace {

std::string _text(bool one_section, std::size_t bytes) {
  std::string text = one_section ? "[audio]\n" : "";
  for (int i = 0; text.size() + 40 < bytes; ++i) {
    if (!one_section) text += "[s" + std::to_string(i) + "]\n";
    text += "key_" + std::to_string(i) + "=0.5\n";
  }
  return text;
}

void BM_ConfigFileParse(benchmark::State& state) {
  const std::string text = _text(state.range(0) == 1, static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    brevanox::config_file file;
    benchmark::DoNotOptimize(file.parse(text));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ConfigFileParse)->ArgsProduct({{1, 0}, {4096, 16384, brevanox::config_file::MAX_BYTES}});

}  // namespace

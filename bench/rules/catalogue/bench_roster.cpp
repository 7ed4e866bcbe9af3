// Catalogue lookups as the session and the battle's creation make them.
#include <benchmark/benchmark.h>

#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"

namespace {

using namespace brevanox;

void BM_PriceAndRowOfEveryId(benchmark::State& state) {
  for (auto _ : state) {
    int sum = 0;
    for (std::string_view id : roster::IDS) sum += roster::price(id) + roster::get_unit(id).hp;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(roster::IDS.size()));
}
BENCHMARK(BM_PriceAndRowOfEveryId);

// The largest army: 48 groups of 73, one effective row per member.
void BM_EffectiveRowsOfLargestArmy(benchmark::State& state) {
  ModuleRounds modules;
  modules.set(upgrade_module::armor, 1);
  modules.set(upgrade_module::training, 2);
  for (auto _ : state) {
    int sum = 0;
    for (int member = 0; member < 48 * 73; ++member) {
      sum += unit_progression::effective("aegis_guardian", member % 3601, modules).hp;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 48 * 73);
}
BENCHMARK(BM_EffectiveRowsOfLargestArmy);

}  // namespace

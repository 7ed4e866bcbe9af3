// The in-memory service, as it is and with the ids it hands out spelled in
// capitals (which the binding's edge must undo).
#include <string>

#include "services/binding/memory/memory_binding.h"
#include "support_binding_world.h"

namespace brevanox::testing_support {

namespace {

class memory_binding_world final : public binding_world {
 public:
  memory_binding_world(const BindingWorldOptions& options, bool capital_ids) {
    _world.set_ids_upper_case(capital_ids);
    for (int i = 0; i < options.devices; ++i) {
      _devices.push_back(std::make_unique<memory_binding>(_world, "device-" + std::to_string(i)));
    }
  }
  ~memory_binding_world() override { _devices.clear(); }
  service_binding& device(int index) override { return *_devices.at(static_cast<std::size_t>(index)); }
  int device_count() const override { return static_cast<int>(_devices.size()); }

 private:
  memory_world _world;
  std::vector<std::unique_ptr<memory_binding>> _devices;
};

}  // namespace

std::vector<binding_world_factory> memory_world_factories() {
  return {
      {"memory", [](const BindingWorldOptions& o) { return std::make_unique<memory_binding_world>(o, false); }},
      {"memory_capital_ids",
       [](const BindingWorldOptions& o) { return std::make_unique<memory_binding_world>(o, true); }},
  };
}

}  // namespace brevanox::testing_support

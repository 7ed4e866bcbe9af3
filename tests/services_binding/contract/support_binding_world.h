#pragma once
// The contract suite runs once per registered service: each gives a world of
// signed-out devices that share one service.
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "services/binding/service_binding.h"

namespace brevanox::testing_support {

struct BindingWorldOptions {
  int devices = 2;
  // Accounts and friendships join here when the services that need them do.
};

class binding_world {
 public:
  virtual ~binding_world() = default;
  virtual service_binding& device(int index) = 0;
  virtual int device_count() const = 0;
  // One frame: every device ticks once.
  void tick() {
    for (int i = 0; i < device_count(); ++i) device(i).tick();
  }
};

struct binding_world_factory {
  std::string name;
  std::function<std::unique_ptr<binding_world>(const BindingWorldOptions&)> make;
};

inline void PrintTo(const binding_world_factory& factory, std::ostream* out) { *out << factory.name; }

// Every service the contract binds.
std::vector<binding_world_factory> binding_world_factories();
std::vector<binding_world_factory> memory_world_factories();

}  // namespace brevanox::testing_support

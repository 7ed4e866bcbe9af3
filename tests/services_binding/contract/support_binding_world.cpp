/*
 * The contract suite runs against the in-memory service's worlds.
 */
#include "support_binding_world.h"

namespace brevanox::testing_support {

std::vector<binding_world_factory> binding_world_factories() { return memory_world_factories(); }

}  // namespace brevanox::testing_support

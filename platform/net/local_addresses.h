#pragma once
// The device's local network addresses, as numeric text ("192.168.1.5",
// "fe80::1"), in the order the system lists its interfaces.
#include <string>
#include <vector>

namespace brevanox::local_addresses {

std::vector<std::string> list();

}  // namespace brevanox::local_addresses

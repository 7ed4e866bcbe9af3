#include "online/core/room_framing.h"

#include "platform/core/strict_json.h"

namespace brevanox::room_framing {
namespace {

struct Header {
  std::uint32_t id;
  std::uint16_t index;
  std::uint16_t count;
};

void _put(std::uint8_t* at, std::uint32_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t _get(std::span<const std::uint8_t> packet, std::size_t at, std::size_t bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(packet[at + i]) << (8 * i);
  return value;
}

// Receive steps 1 and 2: the header of a packet that may belong to a message.
std::optional<Header> _header(std::span<const std::uint8_t> packet) {
  if (packet.size() <= HEADER_BYTES || packet.size() > HEADER_BYTES + CHUNK) return std::nullopt;
  const Header header{_get(packet, 0, 4), static_cast<std::uint16_t>(_get(packet, 4, 2)),
                      static_cast<std::uint16_t>(_get(packet, 6, 2))};
  if (header.count < 1 || header.count > MAX_CHUNKS || header.index >= header.count) return std::nullopt;
  return header;
}

}  // namespace

std::optional<std::vector<Packet>> split(std::uint32_t message_id, std::string_view bytes) {
  if (bytes.empty() || bytes.size() > MAX_MESSAGE_BYTES) return std::nullopt;
  const std::size_t count = (bytes.size() + CHUNK - 1) / CHUNK;
  std::vector<Packet> packets(count);
  for (std::size_t index = 0; index < count; ++index) {
    const std::string_view slice = bytes.substr(index * CHUNK, CHUNK);
    Packet& packet = packets[index];
    std::uint8_t header[HEADER_BYTES];
    _put(header, message_id, 4);
    _put(header + 4, static_cast<std::uint32_t>(index), 2);
    _put(header + 6, static_cast<std::uint32_t>(count), 2);
    const auto* body = reinterpret_cast<const std::uint8_t*>(slice.data());
    packet.reserve(HEADER_BYTES + slice.size());
    packet.insert(packet.end(), header, header + HEADER_BYTES);
    packet.insert(packet.end(), body, body + slice.size());
  }
  return packets;
}

std::optional<nlohmann::json> decode(std::string_view bytes) {
  auto value = strict_json::parse(bytes, MAX_MESSAGE_BYTES, MAX_DEPTH);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

std::optional<std::string> room_reassembler::join(int sender, std::span<const std::uint8_t> packet,
                                                  std::int64_t now_ms) {
  const auto header = _header(packet);
  if (!header) return std::nullopt;
  if (header->index == 0) {
    ReassemblyRecord& restarted = _assembling[sender];
    restarted = ReassemblyRecord{header->id, header->count, 0, {}, now_ms};
    restarted.data.reserve(std::size_t{header->count} * CHUNK);
  }
  const auto found = _assembling.find(sender);
  if (found == _assembling.end()) return std::nullopt;
  ReassemblyRecord& record = found->second;
  const std::span<const std::uint8_t> body = packet.subspan(HEADER_BYTES);
  const bool last = header->index + 1 == header->count;
  // Every chunk but the last is full: a short one cannot be part of a
  // message that was split whole.
  if (record.id != header->id || record.count != header->count || record.next != header->index ||
      now_ms - record.time > JOIN_MS || (!last && body.size() != CHUNK)) {
    _assembling.erase(found);
    return std::nullopt;
  }
  record.data.append(reinterpret_cast<const char*>(body.data()), body.size());
  record.next = static_cast<std::uint16_t>(header->index + 1);
  if (!last) return std::nullopt;
  std::string whole = std::move(record.data);
  _assembling.erase(found);
  return whole;
}

std::optional<nlohmann::json> room_reassembler::receive(int sender, std::span<const std::uint8_t> packet,
                                                        std::int64_t now_ms) {
  const auto bytes = join(sender, packet, now_ms);
  if (!bytes) return std::nullopt;
  return decode(*bytes);
}

}  // namespace brevanox::room_framing

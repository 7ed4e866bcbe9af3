#pragma once
// How room messages travel: every message is one JSON object as UTF-8 text of
// at most 256,000 bytes, cut into packets of an 8-byte header and up to 1000
// bytes, and joined again per sender within hard limits. Pure code: the room
// node hands in the packets, the sender's peer id and the time.
//
// Packet header, little-endian: u32 message number, u16 chunk index (from 0),
// u16 chunk count.
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brevanox::room_framing {

// The protocol and version text; a hello must carry exactly this value.
inline constexpr std::string_view PROTOCOL = "Brevanox/0.12-round43";
inline constexpr int PORT = 17777;
// Most message bytes in one packet.
inline constexpr std::size_t CHUNK = 1000;
inline constexpr std::size_t HEADER_BYTES = 8;
inline constexpr std::size_t MAX_MESSAGE_BYTES = 256000;
inline constexpr std::size_t MAX_CHUNKS = MAX_MESSAGE_BYTES / CHUNK;
// A message must be whole within this time after its chunk 0 arrived.
inline constexpr std::int64_t JOIN_MS = 5000;
// Most packets the room node reads in one frame; the rest wait.
inline constexpr int PACKETS_PER_FRAME = 128;
// Deepest nesting of arrays and objects a message may have.
inline constexpr std::size_t MAX_DEPTH = 8;

using Packet = std::vector<std::uint8_t>;

// The packets of one message in index order; nothing when the message is
// empty or longer than MAX_MESSAGE_BYTES (nothing may be sent then).
std::optional<std::vector<Packet>> split(std::uint32_t message_id, std::string_view bytes);

// A joined message as a JSON object: strict UTF-8 JSON within
// MAX_MESSAGE_BYTES and MAX_DEPTH, no key repeated. Nothing for anything else
// (a list, a number, text that does not parse).
std::optional<nlohmann::json> decode(std::string_view bytes);

// The message being joined from one sender.
struct ReassemblyRecord {
  std::uint32_t id = 0;     // the message number
  std::uint16_t count = 0;  // its chunk count
  std::uint16_t next = 0;   // the index expected next
  std::string data;         // the bytes joined so far
  std::int64_t time = 0;    // when chunk 0 arrived, in milliseconds
};

// Joins the packets of every sender, one record per sender. A malformed or
// out-of-order packet is dropped without a word; one that breaks the message
// being joined also discards it, so later chunks of that message are dropped
// too. Chunk 0 always starts the sender's message over.
class room_reassembler {
 public:
  // The whole message bytes when this packet completes one, else nothing.
  std::optional<std::string> join(int sender, std::span<const std::uint8_t> packet, std::int64_t now_ms);
  // join, then decode: the JSON object that this packet completes.
  std::optional<nlohmann::json> receive(int sender, std::span<const std::uint8_t> packet, std::int64_t now_ms);
  // Drops the record of a sender that left.
  void forget(int sender) { _assembling.erase(sender); }

  const std::map<int, ReassemblyRecord>& assembling() const { return _assembling; }

 private:
  std::map<int, ReassemblyRecord> _assembling;
};

}  // namespace brevanox::room_framing

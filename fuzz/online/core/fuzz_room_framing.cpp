// Packets from three senders on a stepping clock, through one reassembler.
// Never more than one record per sender, none over the message limit, and
// every message delivered is one that split() would have cut into exactly
// the sender's last `count` well-formed packets, all within the join time.
//
// Each step of the input: a byte for the sender (b % 3 + 1) and the clock's
// advance ((b / 3) x 100 ms); a byte whose low bit picks a raw packet (a
// 16-bit length, then that many input bytes) or a made one (a message number
// byte, 16-bit index and count, a 16-bit body length filled with one byte).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

#include "online/core/room_framing.h"
#include "support_bytes.h"

namespace {

using namespace brevanox;
using room_framing::Packet;

struct Sent {
  Packet bytes;
  std::int64_t time;
};

std::uint32_t _field(const Packet& p, std::size_t at, std::size_t bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(p[at + i]) << (8 * i);
  return value;
}

// Receive steps 1 and 2: a packet that may belong to a message.
bool _well_formed(const Packet& p) {
  if (p.size() <= room_framing::HEADER_BYTES || p.size() > room_framing::HEADER_BYTES + room_framing::CHUNK) {
    return false;
  }
  const std::uint32_t index = _field(p, 4, 2);
  const std::uint32_t count = _field(p, 6, 2);
  return count >= 1 && count <= room_framing::MAX_CHUNKS && index < count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Bytes in(data, size);
  room_framing::room_reassembler joiner;
  std::map<int, std::vector<Sent>> history;
  std::int64_t now = 0;
  while (!in.empty()) {
    const std::uint8_t step = in.byte();
    const int sender = step % 3 + 1;
    now += (step / 3) * 100;
    Packet packet;
    if ((in.byte() & 1) == 0) {
      const int length = in.between(0, 1100);
      for (int i = 0; i < length; ++i) packet.push_back(in.byte());
    } else {
      const auto id = in.byte();
      const auto index = static_cast<unsigned>(in.between(0, 299));
      const auto count = static_cast<unsigned>(in.between(0, 299));
      const int length = in.between(0, 1001);
      const auto fill = in.byte();
      packet = {id,
                0,
                0,
                0,
                static_cast<std::uint8_t>(index),
                static_cast<std::uint8_t>(index >> 8),
                static_cast<std::uint8_t>(count),
                static_cast<std::uint8_t>(count >> 8)};
      packet.insert(packet.end(), static_cast<std::size_t>(length), fill);
    }
    if (_well_formed(packet)) {
      auto& sent = history[sender];
      sent.push_back({packet, now});
      if (sent.size() > room_framing::MAX_CHUNKS) sent.erase(sent.begin());
    }
    const auto joined = joiner.join(sender, packet, now);
    if (joined) {
      const auto expected = room_framing::split(_field(packet, 0, 4), *joined);
      const auto& sent = history[sender];
      if (!expected || expected->size() > sent.size()) std::abort();
      const std::size_t first = sent.size() - expected->size();
      for (std::size_t i = 0; i < expected->size(); ++i) {
        if (sent[first + i].bytes != (*expected)[i]) std::abort();
      }
      if (now - sent[first].time > room_framing::JOIN_MS) std::abort();
      room_framing::decode(*joined);
    }
    if (joiner.assembling().size() > 3) std::abort();
    for (const auto& [peer, record] : joiner.assembling()) {
      if (record.data.size() > room_framing::MAX_MESSAGE_BYTES || record.next >= record.count ||
          record.data.size() != std::size_t{record.next} * room_framing::CHUNK) {
        std::abort();
      }
    }
  }
  return 0;
}

#include "platform/qt/resource_loader.h"

#include "platform/core/package.h"

#include <QList>

#include <cstdint>
#include <utility>

namespace brevanox {
namespace {

std::optional<resource_loader::resource> _load(const std::string& path, resource_loader::kind what) {
  auto bytes = package::read(path, resource_loader::MAX_BYTES);
  if (!bytes) return std::nullopt;
  resource_loader::resource out;
  out.path = path;
  out.bytes = QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
  if (what == resource_loader::kind::image) {
    // QImage (unlike QPixmap) may be decoded away from the GUI thread.
    if (!out.image.loadFromData(out.bytes) || out.image.isNull()) return std::nullopt;
  }
  if (what == resource_loader::kind::model && !resource_loader::valid_model(out.bytes)) return std::nullopt;
  if (what == resource_loader::kind::sky && !resource_loader::valid_sky(out.bytes)) return std::nullopt;
  return out;
}

std::uint32_t _little_endian(const QByteArray& bytes, qsizetype at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

}  // namespace

bool resource_loader::valid_model(const QByteArray& bytes) {
  if (bytes.size() < 20 || !bytes.startsWith("glTF")) return false;
  if (_little_endian(bytes, 4) != 2 || _little_endian(bytes, 8) != static_cast<std::uint64_t>(bytes.size()))
    return false;
  const std::uint64_t json_length = _little_endian(bytes, 12);
  return bytes.mid(16, 4) == "JSON" && json_length > 0 && 20 + json_length <= static_cast<std::uint64_t>(bytes.size());
}

bool resource_loader::valid_sky(const QByteArray& bytes) {
  if (!bytes.startsWith("#?RADIANCE") && !bytes.startsWith("#?RGBE")) return false;
  // The header ends at an empty line; the size line follows it.
  const qsizetype end = bytes.indexOf("\n\n");
  if (end < 0 || end > 4096 || !bytes.left(end).contains("FORMAT=32-bit_rle_rgbe")) return false;
  const qsizetype line_end = bytes.indexOf('\n', end + 2);
  if (line_end < 0) return false;
  const QList<QByteArray> size = bytes.mid(end + 2, line_end - end - 2).split(' ');
  bool tall = false, wide = false;
  return size.size() == 4 && size[0] == "-Y" && size[2] == "+X" && size[1].toInt(&tall) > 0 && tall &&
         size[3].toInt(&wide) > 0 && wide && line_end + 1 < bytes.size();
}

resource_loader::resource_loader() : worker_([this] { _work(); }) {}

resource_loader::~resource_loader() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

resource_loader::request_id resource_loader::request(const std::string& path, kind what) {
  if (!package::resolve(path)) return 0;
  request_id id = 0;
  {
    const std::lock_guard lock(mutex_);
    id = next_id_++;
    results_.emplace(id, result{});
    queue_.push_back({id, path, what});
  }
  wake_.notify_one();
  return id;
}

resource_loader::status resource_loader::poll(request_id id) const {
  const std::lock_guard lock(mutex_);
  const auto it = results_.find(id);
  return it == results_.end() ? status::failed : it->second.state;
}

std::optional<resource_loader::resource> resource_loader::take(request_id id) {
  const std::lock_guard lock(mutex_);
  const auto it = results_.find(id);
  if (it == results_.end() || it->second.state != status::done) return std::nullopt;
  auto data = std::move(it->second.data);
  results_.erase(it);
  return data;
}

void resource_loader::_work() {
  for (;;) {
    job next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    auto loaded = _load(next.path, next.what);
    const std::lock_guard lock(mutex_);
    auto& slot = results_[next.id];
    if (loaded) {
      slot.data = std::move(*loaded);
      slot.state = status::done;
    } else {
      slot.state = status::failed;
    }
  }
}

}  // namespace brevanox

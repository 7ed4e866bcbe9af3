#pragma once
// Threaded loading of packaged files, polled by request: the caller asks for
// one package path, polls the request once a frame and takes the result when
// it is done. One worker thread reads the files in request order; everything
// else (polling, taking) happens on the caller's thread.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace brevanox {

class resource_loader {
 public:
  enum class status { pending, done, failed };
  // image: bytes plus the decoded picture; model and sky: bytes whose
  // header must be a binary glTF 2 or a Radiance HDR picture.
  enum class kind { bytes, image, model, sky };

  struct resource {
    std::string path;
    QByteArray bytes;
    QImage image;  // null unless requested as kind::image
  };

  // 0 is never a request id.
  using request_id = std::uint64_t;

  // Files above this size are failures, as package::read treats them.
  static constexpr std::size_t MAX_BYTES = 64u << 20;

  resource_loader();
  ~resource_loader();
  resource_loader(const resource_loader&) = delete;
  resource_loader& operator=(const resource_loader&) = delete;

  // Queues one package path ("assets/..."), resolved against the package
  // root, which must not change while requests are in flight. Refused with 0
  // when the path can never name a packaged file (empty, absolute, or
  // climbing out with "..").
  request_id request(const std::string& path, kind what = kind::bytes);

  // failed covers a missing, unreadable, oversized or undecodable file, and
  // an id that is unknown or already taken: a request is never reported done
  // without data to take.
  status poll(request_id id) const;

  // The loaded file, once; empty unless poll(id) is done.
  std::optional<resource> take(request_id id);

  // A binary glTF 2 file: the header, its length and the JSON chunk first.
  static bool valid_model(const QByteArray& bytes);
  // A Radiance HDR picture: the signature, the format line and a size.
  static bool valid_sky(const QByteArray& bytes);

 private:
  struct job {
    request_id id = 0;
    std::string path;
    kind what = kind::bytes;
  };
  struct result {
    status state = status::pending;
    resource data;
  };

  void _work();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<job> queue_;
  std::map<request_id, result> results_;
  request_id next_id_ = 1;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace brevanox

// The frame runner's PNG writers: one queue, a few workers, errors logged as they happen. Each
// frame is its own file, so the order in which the workers finish does not matter.
// Relies on kit::writePngQuick (zlib's fastest level), kit/activity and the console.
#include "tools/quon-frames/frame_writer.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "kit/activity.h"
#include "kit/console.h"
#include "kit/image_write.h"

namespace {

// How often a drain asks whether it is to stop.
constexpr auto kStopCheckEvery = std::chrono::milliseconds(10);

// Encodes and writes one frame; false with the reason in `why` when it could not.
bool writeFrame(const std::filesystem::path& path, int width, int height, const kit::Buffer& pixels,
                std::string* why) {
  const kit::Activity writing({"while writing frame ", path.string()});
  try {
    return kit::writePngQuick(path, width, height, 4, pixels.data(), why);
  } catch (const std::exception& e) {
    *why = e.what();
    return false;
  }
}

}  // namespace

FrameWriter::FrameWriter(int encoders) {
  encoders = std::max(encoders, 1);
  queueLimit_ = std::size_t(encoders) + 1;
  for (int i = 0; i < encoders; ++i) threads_.emplace_back([this] { run(); });
}

FrameWriter::~FrameWriter() {
  finish();
}

void FrameWriter::write(const std::filesystem::path& path, int width, int height,
                        kit::Buffer pixels) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return jobs_.size() < queueLimit_; });
  jobs_.push_back({path, width, height, std::move(pixels)});
  changed_.notify_all();
}

bool FrameWriter::finish() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && writing_.empty(); });
    done_ = true;
    changed_.notify_all();
  }
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
  return !failed_;
}

std::vector<std::filesystem::path> FrameWriter::drain(const std::function<bool()>& stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto written = [this] { return jobs_.empty() && writing_.empty(); };
  while (!changed_.wait_for(lock, kStopCheckEvery, written) && !stop()) {
  }
  std::vector<std::pair<std::size_t, std::filesystem::path>> left = writing_;
  std::sort(left.begin(), left.end());
  std::vector<std::filesystem::path> unwritten;
  for (const auto& frame : left) unwritten.push_back(frame.second);
  for (const Job& job : jobs_) unwritten.push_back(job.path);
  return unwritten;
}

void FrameWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return done_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    const std::size_t place = queued_++;
    writing_.emplace_back(place, job.path);
    changed_.notify_all();
    lock.unlock();
    std::string why;
    const bool ok = writeFrame(job.path, job.width, job.height, job.pixels, &why);
    if (!ok)
      kit::console() << "Frames error: cannot write " << job.path.string() << ": " << why
                     << std::endl;
    // The pixels go before the lock is taken again, so freeing them holds up no other worker.
    job.pixels = kit::Buffer();
    lock.lock();
    writing_.erase(std::find_if(writing_.begin(), writing_.end(),
                                [place](const auto& frame) { return frame.first == place; }));
    failed_ = failed_ || !ok;
    changed_.notify_all();
  }
}

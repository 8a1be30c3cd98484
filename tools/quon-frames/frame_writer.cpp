// The frame runner's PNG writers: one queue, a few workers, errors logged as they happen. Each
// frame is its own file, so the order in which the workers finish does not matter.
// Relies on kit::writePngQuick (zlib's fastest level) and the console.
#include "tools/quon-frames/frame_writer.h"

#include <algorithm>
#include <utility>

#include "kit/console.h"
#include "kit/image_write.h"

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
    changed_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
    done_ = true;
    changed_.notify_all();
  }
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
  return !failed_;
}

bool FrameWriter::drain(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, bound, [this] { return jobs_.empty() && busy_ == 0; });
}

void FrameWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return done_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++busy_;
    changed_.notify_all();
    lock.unlock();
    const bool ok = kit::writePngQuick(job.path, job.width, job.height, 4, job.pixels.data());
    if (!ok) kit::console() << "Frames error: cannot write " << job.path.string() << std::endl;
    // The pixels go before the lock is taken again, so freeing them holds up no other worker.
    job.pixels = kit::Buffer();
    lock.lock();
    --busy_;
    failed_ = failed_ || !ok;
    changed_.notify_all();
  }
}

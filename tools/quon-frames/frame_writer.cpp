// The frame runner's PNG writer thread: one queue, one worker, errors logged as they happen.
// Relies on kit::writePngQuick (zlib's fastest level) and the console.
#include "tools/quon-frames/frame_writer.h"

#include <utility>

#include "kit/console.h"
#include "kit/image_write.h"

FrameWriter::FrameWriter() : thread_([this] { run(); }) {}

FrameWriter::~FrameWriter() {
  finish();
}

void FrameWriter::write(const std::filesystem::path& path, int width, int height,
                        kit::Buffer pixels) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return jobs_.size() < 2; });
  jobs_.push_back({path, width, height, std::move(pixels)});
  changed_.notify_all();
}

bool FrameWriter::finish() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
    done_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  return !failed_;
}

void FrameWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return done_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    changed_.notify_all();
    lock.unlock();
    const bool ok = kit::writePngQuick(job.path, job.width, job.height, 4, job.pixels.data());
    if (!ok) kit::console() << "Frames error: cannot write " << job.path.string() << std::endl;
    lock.lock();
    busy_ = false;
    failed_ = failed_ || !ok;
    changed_.notify_all();
  }
}

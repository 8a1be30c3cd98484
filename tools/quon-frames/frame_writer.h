// Writes the frame runner's pictures as PNG files on a thread of their own, so that encoding one
// frame overlaps rendering the next. Relies on kit/image_write and kit/console.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "kit/buffer.h"

class FrameWriter {
 public:
  FrameWriter();
  ~FrameWriter();
  // Queues `pixels` (RGBA, top row first) for `path`; waits while two frames are queued.
  void write(const std::filesystem::path& path, int width, int height, kit::Buffer pixels);
  // Waits for every queued frame; false when any could not be written.
  bool finish();

 private:
  struct Job {
    std::filesystem::path path;
    int width, height;
    kit::Buffer pixels;
  };
  void run();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool busy_ = false, done_ = false, failed_ = false;
  std::thread thread_;
};

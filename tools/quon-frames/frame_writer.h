// Writes the frame runner's pictures as PNG files on threads of their own, so that encoding
// overlaps rendering the next frames. Relies on kit/image_write and kit/console.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/buffer.h"

class FrameWriter {
 public:
  // `encoders` threads encode frames side by side (at least one).
  explicit FrameWriter(int encoders = 2);
  ~FrameWriter();
  // Queues `pixels` (RGBA, top row first) for `path`; waits while every encoder has a frame
  // waiting behind the one it encodes.
  void write(const std::filesystem::path& path, int width, int height, kit::Buffer pixels);
  // Waits for every queued frame; false when any could not be written.
  bool finish();
  // Waits at most `bound` for every queued frame to be written, the workers left running; for
  // a process that is about to end without returning. False when the bound ran out first.
  bool drain(std::chrono::milliseconds bound);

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
  std::size_t queueLimit_;
  int busy_ = 0;
  bool done_ = false, failed_ = false;
  std::vector<std::thread> threads_;
};

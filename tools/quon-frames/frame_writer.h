// Writes the frame runner's pictures as PNG files on threads of their own, so that encoding
// overlaps rendering the next frames. Relies on kit/image_write, kit/activity and kit/console.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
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
  // waiting behind the one it encodes. A frame that cannot be encoded or written (its memory
  // cannot be had, the disk is full) is logged as "Frames error: cannot write PATH: REASON".
  void write(const std::filesystem::path& path, int width, int height, kit::Buffer pixels);
  // Waits for every queued frame; false when any could not be written.
  bool finish();
  // Waits until every queued frame has been written, however long that takes, or until `stop`
  // (asked every few milliseconds) says to give up; the workers are left running, for a process
  // that is about to end without returning. Gives the frames not written by then, queued or
  // under way, in the order they were queued.
  std::vector<std::filesystem::path> drain(const std::function<bool()>& stop);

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
  // The frames under way, by their place in the queue's order.
  std::vector<std::pair<std::size_t, std::filesystem::path>> writing_;
  std::size_t queued_ = 0;
  std::size_t queueLimit_;
  bool done_ = false, failed_ = false;
  std::vector<std::thread> threads_;
};

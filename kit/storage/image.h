// Reading a compound file's structure into an Image (validating every chain and the directory),
// and the writer's side: allocating sectors and committing an Image. Internal to kit::storage.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/storage/file.h"
#include "kit/storage/format.h"

namespace kit::storage {

// The structure of `file`; StorageError when it is not a sound version 3 compound file.
format::Image readImage(const File& file);

// The structure of an empty file: a root storage with nothing in it.
format::Image emptyImage();

// Sectors and mini sectors that the structure on disk still points to until the next header
// write; they may be reused only after it.
struct PendingFree {
  std::vector<std::uint32_t> sectors;
  std::vector<std::uint32_t> miniSectors;
};

// A free sector (lowest first, else a new one at the end, growing the FAT as needed).
std::uint32_t allocateSector(format::Image& image);
// Makes room for mini sectors up to `count`, moving the mini stream to a larger chain when it is
// full (its old chain goes to `pending`).
void reserveMiniSectors(File& file, format::Image& image, std::uint32_t count,
                        PendingFree& pending);
std::uint32_t allocateMiniSector(format::Image& image);

// Writes the directory (and the DIFAT, when the FAT has grown) to fresh chains, then the tables,
// then the header; frees `pending` afterwards. On return the file's structure is `image`.
void commit(File& file, format::Image& image, PendingFree& pending);

}  // namespace kit::storage

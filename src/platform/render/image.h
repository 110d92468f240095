// RGBA8 pictures in memory and as PNG files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// 8-bit RGBA pixels, rows top first, no padding between rows.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes

  bool Empty() const { return width <= 0 || height <= 0; }
  // Pointer to the pixel at column x, row y counted from the top.
  uint8_t* Pixel(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
  const uint8_t* Pixel(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// Reverses the row order in place (GL reads rows bottom first).
void FlipRows(Image& image);

// Writes an RGBA PNG; false and a message naming the file when it cannot.
bool SavePng(const std::filesystem::path& path, const Image& image, std::string* error);
// Reads any PNG as RGBA; false and a message naming the file when it is missing or damaged.
bool LoadPng(const std::filesystem::path& path, Image& out, std::string* error);

}  // namespace platform

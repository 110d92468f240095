/*
 * Packs RGBA pictures into PNG files and unpacks them again, and turns their rows upside down in
 * place. A save runs in stages: check the pixel data, encode into memory, write a temporary file,
 * rename it to the wanted name. A load decodes a whole file from memory. Each stage that fails
 * returns false after handing its message to SetError, which accepts a null pointer from callers
 * that want no text.
 */
#include "platform/render/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace platform {

namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

// Swaps rows in pairs from the outside in: with 5 rows, 0 and 4, then 1 and 3, while row 2 stays.
// A height of 0 or 1 swaps nothing.
void FlipRows(Image& image) {
  const size_t stride = static_cast<size_t>(image.width) * 4;
  for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(image.rgba.begin() + top * stride, image.rgba.begin() + (top + 1) * stride,
                     image.rgba.begin() + bottom * stride);
  }
}

bool SavePng(const std::filesystem::path& path, const Image& image, std::string* error) {
  // The encoder reads width * height * 4 bytes through a bare pointer, so a shorter buffer would
  // be read past its end.
  if (image.Empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    SetError(error, "cannot save " + path.string() + ": the picture is empty or its size (" +
                        std::to_string(image.width) + "x" + std::to_string(image.height) +
                        ") does not match its pixel data");
    return false;
  }
  // Encode to memory first, so a failed write never leaves half a file under the name.
  std::vector<uint8_t> bytes;
  // The encoder may deliver its output in several pieces, so each is appended. The lambda captures
  // nothing because it must convert to a plain function pointer; the vector arrives through
  // `context`.
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  if (!stbi_write_png_to_func(append, &bytes, image.width, image.height, 4, image.rgba.data(),
                              image.width * 4)) {
    SetError(error, "cannot encode PNG for " + path.string());
    return false;
  }
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path temporary = path;
  // Appends to the file name (a.png becomes a.png.tmp), so the temporary file lies in the same
  // folder and the rename need not cross file systems.
  temporary += ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
      SetError(error, "cannot write " + path.string());
      std::filesystem::remove(temporary, ec);
      return false;
    }
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    // The message is built before the clean-up, because remove overwrites `ec`.
    SetError(error, "cannot write " + path.string() + ": " + ec.message());
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

bool LoadPng(const std::filesystem::path& path, Image& out, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    SetError(error, "cannot open picture " + path.string());
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  int width = 0, height = 0, channels = 0;
  // The final 4 asks for RGBA whatever the file holds; `channels` receives the file's own count.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                          &channels, 4);
  if (!pixels) {
    SetError(error, "cannot read picture " + path.string() + ": " + stbi_failure_reason());
    return false;
  }
  // `out` is first touched here, so a failed load leaves the caller's picture as it was.
  out.width = width;
  out.height = height;
  out.rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace platform

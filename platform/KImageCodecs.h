// The picture readers behind KImage::decode, one per format, each in its own
// KImage*.cpp. Each fills `out` and returns true, or returns false with a
// short reason in `error` (the dispatcher logs it). Any thread.
#pragma once

#include "KImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kimage {

bool decodePng(const uint8_t* data, size_t size, KImage& out, std::string& error);
bool decodeJpeg(const uint8_t* data, size_t size, KImage& out, std::string& error);
bool decodeTga(const uint8_t* data, size_t size, KImage& out, std::string& error);
bool decodeBmp(const uint8_t* data, size_t size, KImage& out, std::string& error);
bool decodeGif(const uint8_t* data, size_t size, KImage& out, std::string& error);
bool decodeDds(const uint8_t* data, size_t size, KImage& out, std::string& error);

// Shared by the readers: rejects sizes that are empty or beyond KImage::kMaxSide.
bool checkSize(int width, int height, std::string& error);

}  // namespace kimage

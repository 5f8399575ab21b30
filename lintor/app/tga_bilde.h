// TgaBilde and lesTga: the program's own reader of true-colour TGA files (uncompressed
// 16, 24 and 32 bits, run-length-encoded 24 and 32 bits). The header and every pixel packet
// are checked against the file and the image before they are used, so a short or hostile
// file is rejected instead of being read past its end or written past the image.
#pragma once

#include <memory>

struct TgaBilde {
    int channels = 0;  // bytes per pixel of data: 3 (R, G, B) or 4 (R, G, B, A)
    int width = 0;
    int height = 0;
    unsigned char* data = nullptr;  // width x height x channels bytes, rows in file order

    TgaBilde() = default;
    TgaBilde(const TgaBilde&) = delete;
    TgaBilde& operator=(const TgaBilde&) = delete;
    ~TgaBilde();
};

// Returns the image, or null when the file is missing (reported on standard output), is not a
// regular file ("<name> er ikke en vanlig fil" first, without waiting on it), has a depth the
// reader does not handle, is larger than imageSizeAllowed takes, or cannot be read safely
// (reported on standard output).
std::unique_ptr<TgaBilde> lesTga(const char* fileName);

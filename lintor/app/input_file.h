// Opening an input image and the size every image reader accepts. A FIFO, a device or a folder
// in place of an image must not hang the program before its window works, and a header of a
// few bytes must not make it allocate gigabytes for a texture it cannot hold.
#pragma once

#include <cstddef>
#include <cstdio>

enum class OpenFailure { None, CannotOpen, NotRegular };

// Opens the file for reading without waiting on it (a FIFO without a writer opens at once) and
// returns it, in blocking mode again, only when it is a regular file. Otherwise returns null and
// says why in `failure`; nothing is printed.
std::FILE* openRegularFile(const char* fileName, OpenFailure& failure);

// Says on standard error why openRegularFile failed, as "NAME: REASON"; `error` is errno as
// openRegularFile left it.
void reportOpenFailure(const char* fileName, OpenFailure failure, int error);

// Both readers take images of at most 16384 texels on a side, the largest texture side OpenGL
// implementations offer (Mesa's among them), and at most 4096 x 4096 pixels in all: 64 MiB at
// four bytes per pixel, while building the logo's mipmaps holds about as much again.
constexpr int kMaxImageSide = 16384;                     // pixels
constexpr size_t kMaxImagePixels = size_t(4096) * 4096;  // pixels

bool imageSizeAllowed(long width, long height);

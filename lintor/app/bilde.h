// Bilde: an 8-bit image decoded from or encoded to a JPEG file through libjpeg's classic
// interface. The pixel block is allocated with the C allocator and belongs to whoever
// receives the Bilde, so a texture upload can keep it for the rest of the run.
#pragma once

struct Bilde {
    unsigned char* data = nullptr;  // width x height x components bytes, top row first
    int width = 0;
    int height = 0;
    int components = 0;  // bytes per pixel as decoded: 3 (R, G, B) for colour files
};

// Reads a JPEG file with libjpeg's default output parameters. A file that cannot be opened
// prints "can't open <name>" on standard error, one that is not a regular file (a FIFO, a
// device, a folder) "can't open <name>: not a regular file" without waiting on it; a corrupt
// file prints libjpeg's own message; a header claiming more than imageSizeAllowed takes prints
// "<name> is too large: <width> x <height> pixels" before anything is allocated. Each way the
// result is the empty Bilde (null data, zero sizes). A file that ends early decodes with
// libjpeg's warning, the part past the end mid-grey.
Bilde lesJpeg(const char* fileName);

// Writes a 3-component RGB image as a baseline JPEG of the given quality (0..100); row 0 of
// the image becomes the top row of the file. The file appears under its name only when it is
// complete. A file that cannot be created, or whose name a folder holds, prints "can't open
// <name>" on standard error and is skipped; a failed write (a full disk) prints libjpeg's
// "Output file write error --- out of disk space?" and ends the process, leaving no cut file.
void skrivJpeg(const char* fileName, int quality, const Bilde& image);

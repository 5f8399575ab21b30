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

// Scans a JPEG file may have. Each scan of a progressive file costs a pass over all blocks of
// its components however little it holds, and libjpeg reads any number of repeated scans, so a
// small file of near-empty scans keeps the decoder busy for minutes. libjpeg's standard
// progression for a colour image writes 10. The limit bounds the time that reading or refusing
// the worst file of the largest size accepted takes (docs/lintor.md, "The window").
constexpr int kMaxJpegScans = 100;

// Reads a JPEG file with libjpeg's default output parameters. A file that cannot be opened
// prints "can't open <name>" on standard error, one that is not a regular file (a FIFO, a
// device, a folder) "can't open <name>: not a regular file" without waiting on it; a corrupt
// file prints libjpeg's own message; a header claiming more than imageSizeAllowed takes prints
// "<name> is too large: <width> x <height> pixels" before anything is allocated, and one of
// more than kMaxJpegScans scans "<name> has too many scans: more than <kMaxJpegScans>". Each way
// the result is the empty Bilde (null data, zero sizes). A file that ends early decodes with
// libjpeg's warning, the part past the end mid-grey.
Bilde lesJpeg(const char* fileName);

// Writes a 3-component RGB image as a baseline JPEG of the given quality (0..100); row 0 of
// the image becomes the top row of the file. The file appears under its name only when it is
// complete. A file that cannot be created, or whose name a folder holds, prints "can't open
// <name>" on standard error and is skipped; a failed write (a full disk) prints libjpeg's
// "Output file write error --- out of disk space?" and ends the process, leaving no cut file.
void skrivJpeg(const char* fileName, int quality, const Bilde& image);

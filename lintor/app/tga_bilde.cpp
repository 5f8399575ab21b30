// TGA reading. The file is read front to back through one small cursor that remembers the
// first short read, so every later step can trust the bytes it got or give up. Pixels are
// stored R, G, B (, A); the file holds B, G, R (, A), or 5-5-5 bits for 16-bit files.
#include "lintor/app/tga_bilde.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "lintor/app/input_file.h"

namespace {

// Decodes a TGA file into one malloc'd block of tightly packed pixels. lesTga reads the 18-byte
// header field by field, checks depth and size, allocates the block and passes the cursor on to
// readRle, read16 or readRaw. The header reads depend on their order, since each one starts where
// the last stopped. A decoder returns false when the data runs out, and lesTga then reports it and
// returns null, while the TgaBilde destructor frees the block.
constexpr int kRleTrueColour = 10;  // image type of run-length-encoded true colour
constexpr int kRunPacket = 128;     // packet headers from here on repeat one pixel

const char* const kLoadFailed = "\nUnable to load TGA File!\n";

// Failure is sticky: after one short read ok_ stays false and later reads leave the file alone, so
// a caller can read several fields and test ok() once. The file is borrowed; lesTga closes it.
class TgaCursor {
  public:
    explicit TgaCursor(std::FILE* file) : file_(file) {}

    bool read(unsigned char* target, size_t count) {
        ok_ = ok_ && std::fread(target, 1, count, file_) == count;
        return ok_;
    }
    // Gives 0 when the read fails, which is also a valid byte, so ok() must be tested before the
    // value is relied on.
    int byte() {
        unsigned char b = 0;
        read(&b, 1);
        return b;
    }
    int word() {
        // The low byte needs its own statement, because C++ does not fix the order of two calls
        // joined by |. The bytes 0x00, 0x04 give 1024.
        int low = byte();
        return low | (byte() << 8);
    }
    // Reads the bytes instead of seeking, because a seek past the end of a file can succeed and
    // would hide that it is cut short.
    void skip(size_t count) {
        unsigned char scrap[256];
        while (count > 0 && ok_) {
            size_t part = count < sizeof scrap ? count : sizeof scrap;
            read(scrap, part);
            count -= part;
        }
    }
    bool ok() const { return ok_; }

  private:
    std::FILE* file_;
    bool ok_ = true;
};

// Stores one file pixel (B, G, R [, A]) as R, G, B [, A].
void storePixel(unsigned char* target, const unsigned char* filePixel, int bytes) {
    target[0] = filePixel[2];
    target[1] = filePixel[1];
    target[2] = filePixel[0];
    if (bytes == 4) {
        target[3] = filePixel[3];
    }
}

bool readRle(TgaCursor& in, unsigned char* data, size_t pixelCount, int bytes) {
    unsigned char filePixel[4];
    size_t stored = 0;
    while (stored < pixelCount) {
        const int header = in.byte();
        if (!in.ok()) {
            return false;
        }
        const bool run = header >= kRunPacket;
        // Both kinds of packet hold 1 to 128 pixels: header 130 repeats one pixel 3 times, header
        // 2 is followed by 3 separate pixels.
        const size_t length = run ? size_t(header - kRunPacket + 1) : size_t(header + 1);
        // Checked before anything is stored, so a packet that overshoots the image is refused. The
        // subtraction cannot wrap, as stored is below pixelCount here.
        if (length > pixelCount - stored) {
            return false;
        }
        for (size_t i = 0; i < length; ++i) {
            // A run reads its pixel only at i == 0, and filePixel keeps it for the remaining
            // copies.
            if ((!run || i == 0) && !in.read(filePixel, size_t(bytes))) {
                return false;
            }
            storePixel(data + (stored + i) * size_t(bytes), filePixel, bytes);
        }
        stored += length;
    }
    return true;
}

bool readRaw(TgaCursor& in, unsigned char* data, int width, int height, int bytes) {
    const size_t rowLength = size_t(width) * size_t(bytes);
    for (int row = 0; row < height; ++row) {
        unsigned char* target = data + size_t(row) * rowLength;
        if (!in.read(target, rowLength)) {
            return false;
        }
        // Exchanging the first and third byte of each pixel in place gives R, G, B; with 4 bytes
        // the alpha stays where it is.
        for (size_t p = 0; p < rowLength; p += size_t(bytes)) {
            std::swap(target[p], target[p + 2]);
        }
    }
    return true;
}

bool read16(TgaCursor& in, unsigned char* data, size_t pixelCount) {
    constexpr int kFiveBits = 31;
    constexpr int kToEightBits = 8;
    for (size_t p = 0; p < pixelCount; ++p) {
        const int v = in.word();
        if (!in.ok()) {
            return false;
        }
        // Red is in bits 10 to 14, green in 5 to 9 and blue in 0 to 4; the top bit is ignored.
        // Multiplying by 8 takes 31 to 248, so 0x7C00 becomes 248, 0, 0.
        data[3 * p] = static_cast<unsigned char>(((v >> 10) & kFiveBits) * kToEightBits);
        data[3 * p + 1] = static_cast<unsigned char>(((v >> 5) & kFiveBits) * kToEightBits);
        data[3 * p + 2] = static_cast<unsigned char>((v & kFiveBits) * kToEightBits);
    }
    return true;
}

// The fixed message goes to standard output; what was wrong, with the file's name, to standard
// error.
void reportDamage(const char* fileName, const char* reason) {
    std::fprintf(stderr, "%s: %s\n", fileName, reason);
}

}  // namespace

// The block comes from malloc, so it must go back through free, which also accepts the null left
// by a failed allocation.
TgaBilde::~TgaBilde() {
    std::free(data);
}

std::unique_ptr<TgaBilde> lesTga(const char* fileName) {
    OpenFailure failure = OpenFailure::None;
    std::FILE* file = openRegularFile(fileName, failure);
    // Saved at once, because the printf calls below may change errno before reportOpenFailure gets
    // it.
    const int openError = errno;
    if (failure == OpenFailure::NotRegular) {
        std::printf("%s er ikke en vanlig fil\n", fileName);
    }
    if (file == nullptr) {
        std::printf("%s", kLoadFailed);
        reportOpenFailure(fileName, failure, openError);
        return nullptr;
    }
    TgaCursor in(file);

    const int idLength = in.byte();
    in.skip(1);  // colour-map type
    const int imageType = in.byte();
    in.skip(9);  // colour-map fields, x and y origin
    const int width = in.word();
    const int height = in.word();
    const int depth = in.byte();
    in.skip(size_t(idLength) + 1);  // image descriptor and image ID

    const bool rle = imageType == kRleTrueColour;
    const bool supported =
        rle ? (depth == 24 || depth == 32) : (depth == 16 || depth == 24 || depth == 32);
    const int channels = depth == 16 ? 3 : depth / 8;
    // Each side can be as large as 65535, so the product is formed in size_t, where it does not
    // overflow as it could in int.
    const size_t pixelCount = size_t(width) * size_t(height);
    const bool sized = imageSizeAllowed(width, height);
    if (!supported || !in.ok() || !sized) {
        std::fclose(file);
        // An unsupported depth alone returns null without a message. The cut header is reported
        // ahead of the size, because fields that could not be read are 0 and would make the size
        // message misleading.
        if (!in.ok() || !sized) {
            std::printf("%s", kLoadFailed);
            if (!in.ok()) {
                reportDamage(fileName, "the header is cut short");
            } else {
                std::fprintf(stderr,
                             "%s: %d x %d pixels is no size a texture can take (1 to %d on a "
                             "side, %zu in all)\n",
                             fileName, width, height, kMaxImageSide, kMaxImagePixels);
            }
        }
        return nullptr;
    }

    auto image = std::make_unique<TgaBilde>();
    image->data = static_cast<unsigned char*>(std::malloc(pixelCount * size_t(channels)));
    bool complete = image->data != nullptr;
    if (complete) {
        if (rle) {
            complete = readRle(in, image->data, pixelCount, channels);
        } else if (depth == 16) {
            complete = read16(in, image->data, pixelCount);
        } else {
            complete = readRaw(in, image->data, width, height, channels);
        }
    }
    std::fclose(file);
    if (!complete) {
        std::printf("%s", kLoadFailed);
        reportDamage(fileName, image->data ? "the pixel data is cut short or malformed"
                                           : "no memory for the pixels");
        return nullptr;
    }
    image->channels = channels;
    image->width = width;
    image->height = height;
    return image;
}

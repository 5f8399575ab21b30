// Draws the input files of lintor into a folder: the cloth image "teksturer/img062.jpg", a
// woven check of indigo and madder threads, and the logo "logo.tga", a 24-bit run-length-
// encoded picture of a hanging sheet. Both are drawn from formulas, so the committed files can
// be made again byte for byte with `lintor-data <folder>`.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "lintor/app/bilde.h"
#include "lintor/app/out_of_memory.h"
#include "tools/command_line.h"

namespace {

constexpr const char* kUsage =
    "Usage: lintor-data FOLDER\n"
    "\n"
    "Draws the two input files of lintor from formulas into FOLDER, which is made if\n"
    "missing; files of the same names there are replaced:\n"
    "  FOLDER/teksturer/img062.jpg  the cloth's texture, 512 x 512 pixels, JPEG\n"
    "  FOLDER/logo.tga              the logo, 64 x 64 pixels, run-length-encoded TGA\n"
    "The copies kept in lintor/data were made by it. A folder whose name begins with\n"
    "'-' is given as ./-NAME.\n"
    "\n"
    "Options:\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: 0 both files written, 1 a file could not be written, 2 a bad\n"
    "command line.\n";

constexpr int kClothSize = 512;    // pixels along each side; a power of two for OpenGL 1.x
constexpr int kThreadWidth = 8;    // pixels per thread
constexpr int kStripeThreads = 8;  // threads per colour stripe of the check
constexpr int kClothQuality = 92;
constexpr int kLogoSize = 64;    // pixels along each side
constexpr int kMaxPacket = 128;  // pixels per TGA packet

struct Rgb {
    double r, g, b;
};

// Thread colours of the warp (running down the image) and the weft (across), per stripe.
const Rgb kWarp[] = {
    {0.16, 0.22, 0.52}, {0.85, 0.78, 0.55}, {0.16, 0.22, 0.52}, {0.10, 0.35, 0.30}};
const Rgb kWeft[] = {
    {0.70, 0.16, 0.12}, {0.85, 0.78, 0.55}, {0.70, 0.16, 0.12}, {0.20, 0.16, 0.35}};

// A small deterministic hash, for fibre speckle that is the same on every run.
double speckle(int x, int y) {
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFu) / 255.0;
}

unsigned char channel(double value) {
    const double clamped = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    return static_cast<unsigned char>(std::lround(clamped * 255.0));
}

// A 2/2 twill: at each crossing either the warp or the weft thread lies on top, and the shading
// across the thread on top makes it look round.
Rgb clothPixel(int x, int y) {
    const int warpThread = x / kThreadWidth;
    const int weftThread = y / kThreadWidth;
    const bool warpOnTop = ((warpThread + weftThread) / 2) % 2 == 0;
    const int stripes = int(sizeof kWarp / sizeof kWarp[0]);
    const Rgb& colour = warpOnTop ? kWarp[(warpThread / kStripeThreads) % stripes]
                                  : kWeft[(weftThread / kStripeThreads) % stripes];
    const int across = warpOnTop ? x % kThreadWidth : y % kThreadWidth;
    const double offset = (across + 0.5) / kThreadWidth - 0.5;  // -0.5 .. 0.5 across the thread
    const double shade = 0.65 + 0.45 * std::cos(offset * 3.14159265358979);
    const double fibre = 0.92 + 0.16 * speckle(x, y);
    return {colour.r * shade * fibre, colour.g * shade * fibre, colour.b * shade * fibre};
}

bool writeCloth(const std::filesystem::path& file) {
    std::vector<unsigned char> pixels(size_t(kClothSize) * kClothSize * 3);
    for (int y = 0; y < kClothSize; ++y) {
        for (int x = 0; x < kClothSize; ++x) {
            const Rgb c = clothPixel(x, y);
            unsigned char* p = &pixels[(size_t(y) * kClothSize + size_t(x)) * 3];
            p[0] = channel(c.r);
            p[1] = channel(c.g);
            p[2] = channel(c.b);
        }
    }
    Bilde image;
    image.data = pixels.data();
    image.width = kClothSize;
    image.height = kClothSize;
    image.components = 3;
    skrivJpeg(file.string().c_str(), kClothQuality, image);
    return std::filesystem::exists(file);
}

// The logo: a square sheet hanging from a bar, on black; pixels as B, G, R in TGA order,
// bottom row first.
std::vector<unsigned char> logoPixels() {
    std::vector<unsigned char> pixels;
    for (int row = 0; row < kLogoSize; ++row) {
        const int y = kLogoSize - 1 - row;  // from the top
        for (int x = 0; x < kLogoSize; ++x) {
            unsigned char b = 0, g = 0, r = 0;
            const bool bar = y >= 8 && y < 12 && x >= 6 && x < 58;
            const int sag = int(4.0 * std::sin((x - 12) * 3.14159265358979 / 40.0));
            const bool sheet = x >= 12 && x < 52 && y >= 12 && y < 52 + sag;
            if (bar) {
                b = g = r = 200;
            } else if (sheet) {
                const bool check = ((x - 12) / 8 + (y - 12) / 8) % 2 == 0;
                b = check ? 150 : 60;
                g = check ? 60 : 40;
                r = check ? 40 : 180;
            }
            pixels.insert(pixels.end(), {b, g, r});
        }
    }
    return pixels;
}

// Run-length encoding: a run of two or more equal pixels becomes a run packet, everything else
// goes into raw packets; no packet crosses the end of a row.
std::vector<unsigned char> encodeRle(const std::vector<unsigned char>& pixels, int width) {
    std::vector<unsigned char> out;
    const int count = int(pixels.size() / 3);
    auto same = [&](int a, int b) {
        return pixels[3 * a] == pixels[3 * b] && pixels[3 * a + 1] == pixels[3 * b + 1] &&
               pixels[3 * a + 2] == pixels[3 * b + 2];
    };
    int i = 0;
    while (i < count) {
        const int rowEnd = (i / width + 1) * width;
        int run = 1;
        while (i + run < rowEnd && run < kMaxPacket && same(i, i + run)) {
            ++run;
        }
        if (run >= 2) {
            out.push_back(static_cast<unsigned char>(kMaxPacket + run - 1));
            out.insert(out.end(), &pixels[3 * i], &pixels[3 * i] + 3);
            i += run;
            continue;
        }
        int raw = 1;
        while (i + raw < rowEnd && raw < kMaxPacket &&
               (i + raw + 1 >= rowEnd || !same(i + raw, i + raw + 1))) {
            ++raw;
        }
        out.push_back(static_cast<unsigned char>(raw - 1));
        out.insert(out.end(), &pixels[3 * i], &pixels[3 * (i + raw)]);
        i += raw;
    }
    return out;
}

bool writeLogo(const std::filesystem::path& file) {
    const unsigned char header[18] = {0,   // no image ID
                                      0,   // no colour map
                                      10,  // run-length-encoded true colour
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      kLogoSize & 0xFF,
                                      kLogoSize >> 8,
                                      kLogoSize & 0xFF,
                                      kLogoSize >> 8,
                                      24,  // bits per pixel
                                      0};  // bottom-left origin, no alpha
    const std::vector<unsigned char> packets = encodeRle(logoPixels(), kLogoSize);
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(header, 1, sizeof header, out) == sizeof header &&
                         std::fwrite(packets.data(), 1, packets.size(), out) == packets.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    endOnOutOfMemory("lintor-data", "free some memory or raise the limit (ulimit -v)");
    answerHelpAndVersion(argc, argv, "lintor-data", kUsage);
    for (int k = 1; k < argc; ++k) {
        if (argv[k][0] == '-' || k > 1) {
            refuseArgument("lintor-data", argv[k]);
        }
    }
    if (argc < 2) {
        std::fprintf(stderr,
                     "lintor-data: no FOLDER given\nTry 'lintor-data --help' for more "
                     "information.\n");
        return kUsageError;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder / "teksturer", error);
    if (error || !writeCloth(folder / "teksturer" / "img062.jpg") ||
        !writeLogo(folder / "logo.tga")) {
        std::fprintf(stderr, "%s: cannot write the files into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}

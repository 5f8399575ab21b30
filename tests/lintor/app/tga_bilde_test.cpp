// The TGA reader on small files written by the tests: the supported layouts decode to R, G, B
// rows in file order, and every file that would make the reader read or write out of bounds
// is rejected with a message while the reader survives.
#include "lintor/app/tga_bilde.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "lintor/app/input_file.h"
#include "scratch_folder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// An 18-byte header followed by an image ID of idLength bytes.
Bytes header(int type, int width, int height, int depth, int idLength = 0) {
    Bytes bytes = {static_cast<unsigned char>(idLength),
                   0,
                   static_cast<unsigned char>(type),
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   static_cast<unsigned char>(width & 0xFF),
                   static_cast<unsigned char>(width >> 8),
                   static_cast<unsigned char>(height & 0xFF),
                   static_cast<unsigned char>(height >> 8),
                   static_cast<unsigned char>(depth),
                   0};
    bytes.insert(bytes.end(), size_t(idLength), 'i');
    return bytes;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes cut(Bytes bytes, size_t length) {
    bytes.resize(length);
    return bytes;
}

Bytes pixels(const std::unique_ptr<TgaBilde>& image) {
    return Bytes(image->data, image->data + image->width * image->height * image->channels);
}

constexpr int kRaw = 2;
constexpr int kRle = 10;

class TgaTest : public ::testing::Test {
  protected:
    std::unique_ptr<TgaBilde> read(const Bytes& file) {
        return lesTga(folder.write("image.tga", file).c_str());
    }
    ScratchFolder folder;
};

// The pixels come out as R, G, B (and A) in file row order, whatever the layout.
struct Accepted {
    const char* what;
    Bytes file;
    int width, height, channels;
    Bytes pixels;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const Accepted& c, std::ostream* out) {
    *out << c.what;
}

class TgaAcceptTest : public TgaTest, public ::testing::WithParamInterface<Accepted> {};

TEST_P(TgaAcceptTest, DecodesToRgbRowsInFileOrder) {
    const Accepted& c = GetParam();
    const auto image = read(c.file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->channels, c.channels);
    EXPECT_EQ(pixels(image), c.pixels);
}

// Test names from the descriptions: spaces and dashes become underscores.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.what;
    for (char& c : name) {
        c = (c == ' ' || c == '-') ? '_' : c;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    GoodFiles, TgaAcceptTest,
    ::testing::Values(
        // Two rows of three B, G, R pixels, after an image ID that must be skipped.
        Accepted{"raw 24 bit",
                 header(kRaw, 3, 2, 24, 5) +
                     Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
                 3, 2, 3, Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16}},
        Accepted{"raw 32 bit keeps alpha", header(kRaw, 1, 1, 32) + Bytes{10, 20, 30, 40}, 1, 1, 4,
                 Bytes{30, 20, 10, 40}},
        // 0x83: one pixel four times; 0x02: three pixels as they come.
        Accepted{"rle run and raw packets",
                 header(kRle, 7, 1, 24) + Bytes{0x83, 1, 2, 3} +
                     Bytes{0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                 7, 1, 3, Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        // 0x80: the shortest run, one pixel once, then 0x81: a pixel twice.
        Accepted{"rle run of one pixel",
                 header(kRle, 3, 1, 24) + Bytes{0x80, 1, 2, 3} + Bytes{0x81, 4, 5, 6}, 3, 1, 3,
                 Bytes{3, 2, 1, 6, 5, 4, 6, 5, 4}},
        Accepted{"rle 32 bit run keeps alpha", header(kRle, 2, 1, 32) + Bytes{0x81, 1, 2, 3, 4}, 2,
                 1, 4, Bytes{3, 2, 1, 4, 3, 2, 1, 4}},
        // Little-endian 0x7FFF, 0x8000 and 0x7C1F (red and blue full, green zero): five bits
        // per channel expanded, the top bit ignored.
        Accepted{"16 bit", header(kRaw, 3, 1, 16) + Bytes{0xFF, 0x7F, 0x00, 0x80, 0x1F, 0x7C}, 3, 1,
                 3, Bytes{248, 248, 248, 0, 0, 0, 248, 0, 248}}),
    caseName<Accepted>);

struct Rejected {
    const char* what;
    Bytes file;
    // With "Unable to load" on standard output, what standard error says after the file's name;
    // empty for the unsupported depths, which are passed over silently.
    std::string reason;
};

const char* const kCutHeader = "the header is cut short";
const char* const kBadPixels = "the pixel data is cut short or malformed";

void PrintTo(const Rejected& c, std::ostream* out) {
    *out << c.what;
}

std::string sizeReason(const char* size) {
    return std::string(size) + " pixels is no size a texture can take (1 to 16384 on a side, " +
           std::to_string(kMaxImagePixels) + " in all)";
}

class TgaRejectTest : public TgaTest, public ::testing::WithParamInterface<Rejected> {};

TEST_P(TgaRejectTest, ReturnsNullAndSaysWhy) {
    const std::string& reason = GetParam().reason;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const auto image = read(GetParam().file);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(image);
    EXPECT_EQ(out, reason.empty() ? "" : "\nUnable to load TGA File!\n");
    EXPECT_EQ(err, reason.empty() ? "" : folder / "image.tga" + ": " + reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, TgaRejectTest,
    ::testing::Values(
        Rejected{"empty file", {}, kCutHeader},
        Rejected{"header cut short", cut(header(kRaw, 2, 2, 24), 14), kCutHeader},
        Rejected{"image ID cut short", header(kRaw, 1, 1, 24, 40), kBadPixels},
        Rejected{"raw pixels cut short", header(kRaw, 2, 2, 24) + Bytes(11, 7), kBadPixels},
        Rejected{"16-bit pixels cut short", header(kRaw, 2, 1, 16) + Bytes{1, 2, 3}, kBadPixels},
        Rejected{"rle pixel cut short", header(kRle, 4, 1, 24) + Bytes{0x83, 1, 2}, kBadPixels},
        Rejected{"rle packets end early", header(kRle, 4, 1, 24) + Bytes{0x81, 1, 2, 3},
                 kBadPixels},
        Rejected{"rle run past the last pixel", header(kRle, 2, 1, 24) + Bytes{0xFF, 1, 2, 3},
                 kBadPixels},
        Rejected{"rle raw packet past the last pixel",
                 header(kRle, 1, 1, 24) + Bytes{0x01, 1, 2, 3, 4, 5, 6}, kBadPixels},
        Rejected{"zero width", header(kRaw, 0, 5, 24), sizeReason("0 x 5")},
        Rejected{"zero height", header(kRle, 5, 0, 24), sizeReason("5 x 0")},
        Rejected{"absurd size", header(kRaw, 65535, 65535, 32) + Bytes(64, 0),
                 sizeReason("65535 x 65535")},
        Rejected{"rle depth 16", header(kRle, 1, 1, 16) + Bytes{0x80, 1, 2}, ""},
        Rejected{"raw depth 8", header(kRaw, 1, 1, 8) + Bytes{1}, ""}),
    caseName<Rejected>);

TEST_F(TgaTest, MissingFileIsReportedWithTheReason) {
    const std::string none = folder / "none.tga";
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const auto image = lesTga(none.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nUnable to load TGA File!\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), none + ": No such file or directory\n");
    EXPECT_FALSE(image);
}

}  // namespace

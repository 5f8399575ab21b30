// The TGA reader on small files written by the tests: the supported layouts decode to R, G, B
// rows in file order, and every file that would make the reader read or write out of bounds
// is rejected with a message while the reader survives.
#include "lintor/app/tga_bilde.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

constexpr int RAW = 2;
constexpr int RLE = 10;

class TgaTest : public ::testing::Test {
  protected:
    std::unique_ptr<TgaBilde> read(const Bytes& file) {
        return lesTga(folder.write("image.tga", file).c_str());
    }
    ScratchFolder folder;
};

TEST_F(TgaTest, Raw24BitSwapsToRgbAndKeepsFileRowOrder) {
    // Two rows of three B, G, R pixels, after an image ID that must be skipped.
    const Bytes file = header(RAW, 3, 2, 24, 5) +
                       Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    const auto image = read(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->channels, 3);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(pixels(image),
              (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16}));
}

TEST_F(TgaTest, Raw32BitKeepsAlpha) {
    const auto image = read(header(RAW, 1, 1, 32) + Bytes{10, 20, 30, 40});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->channels, 4);
    EXPECT_EQ(pixels(image), (Bytes{30, 20, 10, 40}));
}

TEST_F(TgaTest, RleRunAndRawPacketsFillTheImage) {
    // 0x83: one pixel four times; 0x02: three pixels as they come.
    const Bytes file =
        header(RLE, 7, 1, 24) + Bytes{0x83, 1, 2, 3} + Bytes{0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const auto image = read(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->channels, 3);
    EXPECT_EQ(pixels(image),
              (Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST_F(TgaTest, Rle32BitRunKeepsAlpha) {
    const auto image = read(header(RLE, 2, 1, 32) + Bytes{0x81, 1, 2, 3, 4});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->channels, 4);
    EXPECT_EQ(pixels(image), (Bytes{3, 2, 1, 4, 3, 2, 1, 4}));
}

TEST_F(TgaTest, SixteenBitPixelsExpandFiveBitsAndIgnoreTheTopBit) {
    // Little-endian 0x7FFF, 0x8000 and 0x7C1F (red and blue full, green zero).
    const auto image = read(header(RAW, 3, 1, 16) + Bytes{0xFF, 0x7F, 0x00, 0x80, 0x1F, 0x7C});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->channels, 3);
    EXPECT_EQ(pixels(image), (Bytes{248, 248, 248, 0, 0, 0, 248, 0, 248}));
}

struct Rejected {
    const char* what;
    Bytes file;
    bool reported;  // "Unable to load" is printed; unsupported depths are silent
};

class TgaRejectTest : public TgaTest, public ::testing::WithParamInterface<Rejected> {};

TEST_P(TgaRejectTest, ReturnsNull) {
    testing::internal::CaptureStdout();
    const auto image = read(GetParam().file);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(image);
    EXPECT_EQ(out, GetParam().reported ? "\nUnable to load TGA File!\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, TgaRejectTest,
    ::testing::Values(
        Rejected{"empty file", {}, true},
        Rejected{"header cut short", cut(header(RAW, 2, 2, 24), 14), true},
        Rejected{"image ID cut short", header(RAW, 1, 1, 24, 40), true},
        Rejected{"raw pixels cut short", header(RAW, 2, 2, 24) + Bytes(11, 7), true},
        Rejected{"16-bit pixels cut short", header(RAW, 2, 1, 16) + Bytes{1, 2, 3}, true},
        Rejected{"rle pixel cut short", header(RLE, 4, 1, 24) + Bytes{0x83, 1, 2}, true},
        Rejected{"rle packets end early", header(RLE, 4, 1, 24) + Bytes{0x81, 1, 2, 3}, true},
        Rejected{"rle run past the last pixel", header(RLE, 2, 1, 24) + Bytes{0xFF, 1, 2, 3}, true},
        Rejected{"rle raw packet past the last pixel",
                 header(RLE, 1, 1, 24) + Bytes{0x01, 1, 2, 3, 4, 5, 6}, true},
        Rejected{"zero width", header(RAW, 0, 5, 24), true},
        Rejected{"zero height", header(RLE, 5, 0, 24), true},
        Rejected{"absurd size", header(RAW, 65535, 65535, 32) + Bytes(64, 0), true},
        Rejected{"rle depth 16", header(RLE, 1, 1, 16) + Bytes{0x80, 1, 2}, false},
        Rejected{"raw depth 8", header(RAW, 1, 1, 8) + Bytes{1}, false}),
    [](const ::testing::TestParamInfo<Rejected>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            c = (c == ' ' || c == '-') ? '_' : c;
        }
        return name;
    });

TEST_F(TgaTest, MissingFileIsReported) {
    testing::internal::CaptureStdout();
    const auto image = lesTga((folder.path() / "none.tga").string().c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nUnable to load TGA File!\n");
    EXPECT_FALSE(image);
}

}  // namespace

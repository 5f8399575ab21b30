// JPEG files through libjpeg: what skrivJpeg writes, lesJpeg reads back with its size, row
// order and colours (up to the loss of quality 100); missing and damaged files give the empty
// Bilde with a message on standard error.
#include "lintor/app/bilde.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace {

bool isEmpty(const Bilde& image) {
    return image.data == nullptr && image.width == 0 && image.height == 0;
}

TEST(JpegTest, RoundTripKeepsSizeRowOrderAndColours) {
    ScratchFolder folder;
    // The top half red, the bottom half blue, so a flipped file or swapped channels show.
    constexpr int width = 16;
    constexpr int height = 16;
    std::vector<unsigned char> pixels(width * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[size_t(y * width + x) * 3];
            p[0] = y < height / 2 ? 230 : 20;
            p[1] = 40;
            p[2] = y < height / 2 ? 20 : 230;
        }
    }
    const std::string file = (folder.path() / "round.jpeg").string();
    skrivJpeg(file.c_str(), 100, Bilde{pixels.data(), width, height, 3});

    Bilde back = lesJpeg(file.c_str());
    ASSERT_NE(back.data, nullptr);
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, height);
    EXPECT_EQ(back.components, 3);
    // Chroma is subsampled and smoothly upsampled, so two rows on either side of the colour
    // edge are blended; everything else survives quality 100 closely.
    constexpr int blended = 2;
    for (int y = 0; y < height; ++y) {
        if (y >= height / 2 - blended && y < height / 2 + blended) {
            continue;
        }
        for (int i = y * width * 3; i < (y + 1) * width * 3; ++i) {
            ASSERT_NEAR(back.data[i], pixels[size_t(i)], 12) << "row " << y << ", byte " << i;
        }
    }
    std::free(back.data);
}

TEST(JpegTest, MissingFileIsReportedOnStandardError) {
    testing::internal::CaptureStderr();
    const Bilde image = lesJpeg("no/such/file.jpg");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "can't open no/such/file.jpg\n");
    EXPECT_TRUE(isEmpty(image));
}

TEST(JpegTest, DamagedFilesGiveTheEmptyImage) {
    ScratchFolder folder;
    // A real file cut inside its header, and bytes that are no JPEG at all.
    std::vector<unsigned char> pixels(8 * 8 * 3, 128);
    const std::string whole = (folder.path() / "whole.jpeg").string();
    skrivJpeg(whole.c_str(), 90, Bilde{pixels.data(), 8, 8, 3});
    std::ifstream in(whole, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    bytes.resize(100);

    for (const std::string& file :
         {folder.write("cut.jpeg", bytes), folder.write("text.jpeg", {'n', 'o', 't', ' ', 'a'})}) {
        testing::internal::CaptureStderr();
        const Bilde image = lesJpeg(file.c_str());
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(isEmpty(image)) << file;
        EXPECT_FALSE(message.empty()) << file;
    }
}

TEST(JpegTest, UnwritableFileIsReportedAndSkipped) {
    unsigned char pixel[3] = {1, 2, 3};
    testing::internal::CaptureStderr();
    skrivJpeg("no/such/folder/frame.jpeg", 100, Bilde{pixel, 1, 1, 3});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "can't open no/such/folder/frame.jpeg\n");
}

}  // namespace

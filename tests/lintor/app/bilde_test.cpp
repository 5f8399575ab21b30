// JPEG files through libjpeg: what skrivJpeg writes, lesJpeg reads back with its size, row
// order and colours (up to the loss of quality 100); missing, damaged and absurdly large files
// give the empty Bilde with a message on standard error, and a file that ends early still gives
// every row. A frame appears under its name only when it is whole.
#include "lintor/app/bilde.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "scratch_folder.h"

namespace {

bool isEmpty(const Bilde& image) {
    return image.data == nullptr && image.width == 0 && image.height == 0;
}

std::vector<unsigned char> readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), {});
}

// The bytes of a baseline JPEG of one colour, as skrivJpeg writes it.
std::vector<unsigned char> plainJpeg(const ScratchFolder& folder, int width, int height,
                                     const unsigned char (&colour)[3]) {
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = colour[i % 3];
    }
    const std::string file = (folder.path() / "plain.jpeg").string();
    skrivJpeg(file.c_str(), 90, Bilde{pixels.data(), width, height, 3});
    return readBytes(file);
}

// Offset of the first byte after the marker FF <code>, or 0 when the file has none.
size_t afterMarker(const std::vector<unsigned char>& bytes, unsigned char code) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == code) {
            return i + 2;
        }
    }
    return 0;
}

// Rewrites the frame header (SOF0: length, precision, height, width) to claim another size.
void claimSize(std::vector<unsigned char>& bytes, unsigned width, unsigned height) {
    const size_t frame = afterMarker(bytes, 0xC0);
    ASSERT_NE(frame, 0u);
    bytes[frame + 3] = static_cast<unsigned char>(height >> 8);
    bytes[frame + 4] = static_cast<unsigned char>(height);
    bytes[frame + 5] = static_cast<unsigned char>(width >> 8);
    bytes[frame + 6] = static_cast<unsigned char>(width);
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

TEST(JpegTest, MissingFileIsReportedOnStandardErrorWithTheReason) {
    testing::internal::CaptureStderr();
    const Bilde image = lesJpeg("no/such/file.jpg");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "can't open no/such/file.jpg\nno/such/file.jpg: No such file or directory\n");
    EXPECT_TRUE(isEmpty(image));
}

TEST(JpegTest, DamagedFilesGiveTheEmptyImage) {
    ScratchFolder folder;
    // A real file cut inside its header, and bytes that are no JPEG at all.
    std::vector<unsigned char> pixels(8 * 8 * 3, 128);
    const std::string whole = (folder.path() / "whole.jpeg").string();
    skrivJpeg(whole.c_str(), 90, Bilde{pixels.data(), 8, 8, 3});
    std::vector<unsigned char> bytes = readBytes(whole);
    bytes.resize(100);

    for (const std::string& file :
         {folder.write("cut.jpeg", bytes), folder.write("text.jpeg", "not a")}) {
        testing::internal::CaptureStderr();
        const Bilde image = lesJpeg(file.c_str());
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(isEmpty(image)) << file;
        EXPECT_FALSE(message.empty()) << file;
    }
}

// A header may claim up to 65500 pixels on a side (libjpeg refuses more itself) in a file of a
// few hundred bytes: past 16384 on a side or 256 MiB of pixels the file is refused before its
// block is allocated.
TEST(JpegTest, HeaderClaimingAnAbsurdSizeIsRefused) {
    ScratchFolder folder;
    const std::vector<unsigned char> tiny = plainJpeg(folder, 8, 8, {90, 160, 220});
    const struct {
        unsigned width, height;
    } claims[] = {{65500, 65500}, {16385, 8}, {8, 16385}, {10000, 10000}};
    for (const auto& claim : claims) {
        std::vector<unsigned char> bytes = tiny;
        claimSize(bytes, claim.width, claim.height);
        const std::string file = folder.write("claim.jpeg", bytes);
        testing::internal::CaptureStderr();
        const Bilde image = lesJpeg(file.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  file + " is too large: " + std::to_string(claim.width) + " x " +
                      std::to_string(claim.height) + " pixels\n");
        EXPECT_TRUE(isEmpty(image)) << claim.width << " x " << claim.height;
    }
}

// A file whose data stops early, whether cut short or claiming more pixels than it holds, still
// gives every row: libjpeg warns and decodes the part past the end as mid-grey, which neither
// a row left as the allocator gave it nor one left zeroed would show.
TEST(JpegTest, FileEndingEarlyGivesEveryRowGreyPastTheEnd) {
    ScratchFolder folder;
    const unsigned char colour[3] = {200, 120, 40};
    constexpr unsigned char kMidGrey = 128;
    std::vector<unsigned char> cut = plainJpeg(folder, 64, 64, colour);
    const size_t scan = afterMarker(cut, 0xDA);
    ASSERT_NE(scan, 0u);
    cut.resize(scan + (cut.size() - scan) / 3);
    std::vector<unsigned char> widened = plainJpeg(folder, 8, 8, colour);
    claimSize(widened, 16384, 8);

    const struct {
        const char* name;
        const std::vector<unsigned char>& bytes;
        int width, height;
        const char* warning;
    } cases[] = {
        {"cut.jpeg", cut, 64, 64, "Premature end of JPEG file\n"},
        {"widened.jpeg", widened, 16384, 8, "Corrupt JPEG data: premature end of data segment\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.write(c.name, c.bytes);
        testing::internal::CaptureStderr();
        Bilde image = lesJpeg(file.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), file + ": " + c.warning)
            << "libjpeg's warning, with the file it is about";
        ASSERT_NE(image.data, nullptr);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        ASSERT_EQ(image.components, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(image.data[i], colour[i], 4) << "first pixel, byte " << i;
        }
        // The right half of the last row lies past the end of the data in both files.
        const size_t rowLength = size_t(c.width) * 3;
        const unsigned char* lastRow = image.data + (size_t(c.height) - 1) * rowLength;
        for (size_t i = rowLength / 2; i < rowLength; ++i) {
            ASSERT_EQ(lastRow[i], kMidGrey) << "last row, byte " << i;
        }
        std::free(image.data);
    }
}

TEST(JpegTest, UnwritableFileIsReportedAndSkipped) {
    unsigned char pixel[3] = {1, 2, 3};
    testing::internal::CaptureStderr();
    skrivJpeg("no/such/folder/frame.jpeg", 100, Bilde{pixel, 1, 1, 3});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "can't open no/such/folder/frame.jpeg\n"
              "no/such/folder/frame.jpeg: No such file or directory\n");
}

// Pixels of noise, which quality 100 cannot compress much: about 300 KB as a file.
std::vector<unsigned char> noise(int width, int height) {
    std::mt19937 random(7);
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    for (unsigned char& p : pixels) {
        p = static_cast<unsigned char>(random());
    }
    return pixels;
}

TEST(JpegWriteTest, FinishedFileStandsUnderItsNameAlone) {
    ScratchFolder folder;
    std::vector<unsigned char> pixels = noise(64, 32);
    const std::string name = (folder.path() / "frame_0.jpeg").string();
    skrivJpeg(name.c_str(), 100, Bilde{pixels.data(), 64, 32, 3});
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"frame_0.jpeg"});
    const std::vector<unsigned char> bytes = readBytes(name);
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);  // the end-of-image marker closes the file
    EXPECT_EQ(bytes.back(), 0xD9);
}

// The write really fails: the child may write only 16 KiB to any file, and with SIGXFSZ
// ignored a write past that fails with EFBIG, as on a full disk. The earlier frame of the same
// name stays as it was, and neither a cut frame nor the temporary is left.
TEST(JpegWriteTest, FailedWriteEndsTheProcessAndLeavesNoCutFile) {
    ScratchFolder folder;
    const std::string name = (folder.path() / "frame_56.jpeg").string();
    std::ofstream(name) << "earlier frame";
    std::vector<unsigned char> pixels = noise(256, 256);
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        dup2(errors[1], STDERR_FILENO);
        const rlimit small = {16 << 10, 16 << 10};  // bytes
        setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, SIG_IGN);
        skrivJpeg(name.c_str(), 100, Bilde{pixels.data(), 256, 256, 3});
        _exit(0);
    }
    close(errors[1]);
    std::string message;
    char buffer[256];
    for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, size_t(n));
    }
    close(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), EXIT_FAILURE);
    EXPECT_NE(message.find("Output file write error --- out of disk space?"), std::string::npos)
        << message;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"frame_56.jpeg"});
    const std::vector<unsigned char> earlier = readBytes(name);
    EXPECT_TRUE(std::string(earlier.begin(), earlier.end()) == "earlier frame")
        << earlier.size() << " bytes";
}

// A folder where the frame would go: reported under the frame's name, and the temporary goes.
TEST(JpegWriteTest, FolderInPlaceOfTheFileIsReportedAndSkipped) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path() / "frame_0.jpeg");
    unsigned char pixel[3] = {1, 2, 3};
    const std::string name = (folder.path() / "frame_0.jpeg").string();
    testing::internal::CaptureStderr();
    skrivJpeg(name.c_str(), 100, Bilde{pixel, 1, 1, 3});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "can't open " + name + "\n" + name + ": Is a directory\n");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"frame_0.jpeg"});
    EXPECT_TRUE(std::filesystem::is_directory(name));
}

// A progressive JPEG of one colour as libjpeg's standard progression writes it: 10 scans.
std::vector<unsigned char> progressiveJpeg(int side) {
    std::vector<unsigned char> pixels(size_t(side) * size_t(side) * 3, 120);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(side);
    info.image_height = JDIMENSION(side);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = pixels.data() + size_t(info.next_scanline) * size_t(side) * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

constexpr int kStandardProgressionScans = 10;

// The file with its last scan (from its SOS marker to the end-of-image marker) repeated until
// it has `scans` scans. libjpeg reads a repeated scan with one warning and goes on.
std::vector<unsigned char> withScans(std::vector<unsigned char> bytes, int scans) {
    size_t lastScan = bytes.size() - 2;
    while (!(bytes[lastScan] == 0xFF && bytes[lastScan + 1] == 0xDA)) {
        --lastScan;
    }
    const std::vector<unsigned char> scan(bytes.begin() + long(lastScan), bytes.end() - 2);
    const std::vector<unsigned char> end(bytes.end() - 2, bytes.end());
    bytes.resize(bytes.size() - 2);
    for (int i = kStandardProgressionScans; i < scans; ++i) {
        bytes.insert(bytes.end(), scan.begin(), scan.end());
    }
    bytes.insert(bytes.end(), end.begin(), end.end());
    return bytes;
}

// Near-empty scans are refused beyond the limit, with a message naming the file.
TEST(JpegScanTest, MoreScansThanTheLimitAreRefused) {
    constexpr int kSide = 64;  // pixels
    const struct {
        int scans;
        bool read;
    } cases[] = {
        {kStandardProgressionScans, true},
        {kMaxJpegScans, true},
        {kMaxJpegScans + 1, false},
        {20 * kMaxJpegScans, false},
    };
    const std::vector<unsigned char> standard = progressiveJpeg(kSide);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scans) + " scans");
        ScratchFolder folder;
        const std::string file = folder.write("scans.jpeg", withScans(standard, c.scans));
        testing::internal::CaptureStderr();
        Bilde image = lesJpeg(file.c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string refusal =
            file + " has too many scans: more than " + std::to_string(kMaxJpegScans) + "\n";
        if (c.read) {
            ASSERT_EQ(image.width, kSide);
            EXPECT_NEAR(image.data[0], 120, 2) << "the colour, within the loss of the file";
            EXPECT_EQ(err.find("too many scans"), std::string::npos) << err;
        } else {
            EXPECT_TRUE(isEmpty(image));
            EXPECT_NE(err.find(refusal), std::string::npos) << err;
        }
        std::free(image.data);
    }
}

}  // namespace

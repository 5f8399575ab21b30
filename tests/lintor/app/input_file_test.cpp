// What both image readers share: they refuse, without waiting, anything in place of an image
// that is not a regular file, naming the file, and they take images up to one and the same size.
#include "lintor/app/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lintor/app/bilde.h"
#include "lintor/app/tga_bilde.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

const char* const kTgaRejected = "\nUnable to load TGA File!\n";

struct NotRegularCase {
    const char* name;
    // Puts something that is not a regular file at `place` and returns the name to read.
    std::string (*make)(const fs::path& place);
};

const NotRegularCase kNotRegularCases[] = {
    {"Fifo",
     [](const fs::path& place) {
         EXPECT_EQ(mkfifo(place.c_str(), 0600), 0);
         return place.string();
     }},
    {"Folder",
     [](const fs::path& place) {
         fs::create_directory(place);
         return place.string();
     }},
    {"CharacterDevice", [](const fs::path&) { return std::string("/dev/zero"); }},
    {"SymlinkToFifo",
     [](const fs::path& place) {
         const fs::path fifo = place.string() + ".fifo";
         EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
         fs::create_symlink(fifo, place);
         return place.string();
     }},
};

class NotRegularFileTest : public testing::TestWithParam<NotRegularCase> {
  protected:
    ScratchFolder folder;
};

TEST_P(NotRegularFileTest, IsRefusedByBothReadersWithoutWaiting) {
    const std::string jpeg = GetParam().make(folder.path() / "img062.jpg");
    testing::internal::CaptureStderr();
    const Bilde image = lesJpeg(jpeg.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "can't open " + jpeg + ": not a regular file\n");
    EXPECT_EQ(image.data, nullptr);

    const std::string tga = GetParam().make(folder.path() / "logo.tga");
    testing::internal::CaptureStdout();
    EXPECT_EQ(lesTga(tga.c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              tga + " er ikke en vanlig fil\n" + kTgaRejected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotRegularFileTest, testing::ValuesIn(kNotRegularCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegularFileTest, OpensForBlockingReadsFromTheStart) {
    ScratchFolder folder;
    const std::string name = folder.write("data", std::string("ab"));
    OpenFailure failure = OpenFailure::CannotOpen;
    std::FILE* file = openRegularFile(name.c_str(), failure);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(failure, OpenFailure::None);
    EXPECT_EQ(std::fgetc(file), 'a');
    std::fclose(file);

    EXPECT_EQ(openRegularFile((folder.path() / "missing").c_str(), failure), nullptr);
    EXPECT_EQ(failure, OpenFailure::CannotOpen);
}

// A 32-bit run-length-encoded TGA of the given size, every pixel from full run packets, so a
// file of a few hundred kilobytes makes the reader fill all width x height pixels.
Bytes rleTga(int width, int height) {
    Bytes bytes = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int side : {width, height}) {
        bytes.push_back(static_cast<unsigned char>(side & 0xFF));
        bytes.push_back(static_cast<unsigned char>(side >> 8));
    }
    bytes.push_back(32);
    bytes.push_back(0);
    constexpr size_t kRun = 128;  // pixels of the longest run packet
    for (size_t left = size_t(width) * size_t(height); left > 0;) {
        const size_t run = std::min(left, kRun);
        bytes.insert(bytes.end(), {static_cast<unsigned char>(0x80 + run - 1), 10, 20, 30, 255});
        left -= run;
    }
    return bytes;
}

// A baseline 8 x 8 JPEG whose frame header claims the given size; its data ends early for any
// larger size, which libjpeg decodes as grey.
Bytes jpegClaiming(const ScratchFolder& folder, int width, int height) {
    Bytes pixels(8 * 8 * 3, 100);
    const std::string name = (folder.path() / "small.jpeg").string();
    skrivJpeg(name.c_str(), 90, Bilde{pixels.data(), 8, 8, 3});
    std::ifstream in(name, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    for (size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = static_cast<unsigned char>(height >> 8);
            bytes[i + 6] = static_cast<unsigned char>(height);
            bytes[i + 7] = static_cast<unsigned char>(width >> 8);
            bytes[i + 8] = static_cast<unsigned char>(width);
            break;
        }
    }
    return bytes;
}

TEST(ImageSizeTest, BothReadersTakeTheSameSizes) {
    const struct {
        int width, height;
        bool allowed;
    } cases[] = {
        {4096, 4096, true},  {4097, 4096, false}, {4096, 4097, false},
        {16384, 1024, true}, {16385, 1, false},   {1, 16384, true},
        {1, 16385, false},   {8192, 8192, false}, {16384, 16384, false},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        EXPECT_EQ(imageSizeAllowed(c.width, c.height), c.allowed) << size;

        testing::internal::CaptureStdout();
        const std::unique_ptr<TgaBilde> logo =
            lesTga(folder.write("logo.tga", rleTga(c.width, c.height)).c_str());
        const std::string tgaOutput = testing::internal::GetCapturedStdout();
        EXPECT_EQ(logo != nullptr, c.allowed) << size << ": " << tgaOutput;

        const std::string jpeg =
            folder.write("cloth.jpeg", jpegClaiming(folder, c.width, c.height));
        testing::internal::CaptureStderr();
        const Bilde cloth = lesJpeg(jpeg.c_str());
        const std::string jpegErrors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(cloth.data != nullptr, c.allowed) << size << ": " << jpegErrors;
        EXPECT_EQ(jpegErrors.find("is too large: " + size + " pixels") != std::string::npos,
                  !c.allowed)
            << jpegErrors;
        std::free(cloth.data);
    }
}

}  // namespace

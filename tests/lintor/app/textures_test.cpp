// Which decoded cloth images OpenGL can take unchanged with the default unpack alignment; the
// others are reported and the cloth is drawn without an image.
#include "lintor/app/textures.h"

#include <gtest/gtest.h>

#include "lintor/app/system_path.h"

namespace {

TEST(ClothImageTest, OnlyRgbImagesWithAlignedRowsAreUploaded) {
    const struct {
        int components, width, height;
        bool uploadable;
    } cases[] = {
        {3, 512, 512, true},  {3, 4, 1, true},      {3, 100, 30, true},  // 300-byte rows
        {3, 30, 30, false},                                              // 90-byte rows
        {1, 512, 512, false}, {4, 512, 512, false}, {3, 0, 512, false}, {3, 512, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(uploadableImage(c.components, c.width, c.height), c.uploadable)
            << c.components << " x " << c.width << " x " << c.height;
    }
}

TEST(ClothImageTest, StoredNameUsesThisSystemsSeparator) {
    EXPECT_EQ(systemPath(kClothImage), "teksturer/img062.jpg");
}

}  // namespace

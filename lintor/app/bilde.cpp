// JPEG reading and writing through libjpeg. The reader replaces libjpeg's fatal-error exit
// with a jump back into lesJpeg, so a damaged file costs a message, not the process; the
// writer keeps libjpeg's standard handling, since a failed write leaves nothing to go on with.
#include "lintor/app/bilde.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// A header may claim up to 65535 x 65535 pixels in a file of a few bytes, and the whole block
// would be allocated and then decoded from nothing. Images this program uses come nowhere near
// these limits: the cloth image becomes one texture, and OpenGL implementations take no texture
// wider or taller than 16384 texels, while 256 MiB already holds a 9000 x 9000 RGB image.
constexpr JDIMENSION MAX_SIDE = 16384;                 // pixels
constexpr size_t MAX_PIXEL_BYTES = size_t(256) << 20;  // bytes

struct JumpingErrorManager {
    jpeg_error_mgr standard;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf resume;
};

[[noreturn]] void reportAndJump(j_common_ptr info) {
    auto* manager = reinterpret_cast<JumpingErrorManager*>(info->err);
    (*info->err->output_message)(info);
    std::longjmp(manager->resume, 1);
}

}  // namespace

// Everything that must survive the longjmp lives in plain locals set before setjmp or in
// volatile ones, and no object with a destructor is alive between setjmp and longjmp.
Bilde lesJpeg(const char* fileName) {
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "can't open %s\n", fileName);
        return Bilde{};
    }

    jpeg_decompress_struct info;
    JumpingErrorManager errors;
    info.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = reportAndJump;
    unsigned char* volatile pixels = nullptr;
    if (setjmp(errors.resume)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        std::free(pixels);
        return Bilde{};
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    jpeg_calc_output_dimensions(&info);
    const size_t rowLength = size_t(info.output_width) * size_t(info.output_components);
    if (info.output_width > MAX_SIDE || info.output_height > MAX_SIDE ||
        rowLength * info.output_height > MAX_PIXEL_BYTES) {
        std::fprintf(stderr, "%s is too large: %u x %u pixels\n", fileName, info.output_width,
                     info.output_height);
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return Bilde{};
    }
    jpeg_start_decompress(&info);

    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               JDIMENSION(rowLength), 1);
    // The stdio source never suspends, so each call below delivers a row: where the data ends
    // early, libjpeg warns and decodes the rest as mid-grey. The block is zeroed all the same,
    // so no row can ever hold what the allocator left there.
    pixels = static_cast<unsigned char*>(std::calloc(info.output_height, rowLength));
    if (pixels == nullptr) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return Bilde{};
    }
    while (info.output_scanline < info.output_height) {
        unsigned char* target = pixels + size_t(info.output_scanline) * rowLength;
        jpeg_read_scanlines(&info, row, 1);
        for (size_t i = 0; i < rowLength; ++i) {
            target[i] = row[0][i];
        }
    }

    Bilde image;
    image.data = pixels;
    image.width = int(info.output_width);
    image.height = int(info.output_height);
    image.components = info.output_components;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return image;
}

void skrivJpeg(const char* fileName, int quality, const Bilde& image) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);

    std::FILE* file = std::fopen(fileName, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "can't open %s\n", fileName);
        jpeg_destroy_compress(&info);
        return;
    }
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(image.width);
    info.image_height = JDIMENSION(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);

    const size_t rowLength = size_t(image.width) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = image.data + size_t(info.next_scanline) * rowLength;
        jpeg_write_scanlines(&info, &row, 1);
    }

    jpeg_finish_compress(&info);
    std::fclose(file);
    jpeg_destroy_compress(&info);
}

// Any bytes as "logo.tga": lesTga either rejects them or returns an image whose every byte
// was written by the reader and lies inside the block it allocated.
#include <cstdint>
#include <cstdlib>

#include "lintor/app/tga_bilde.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file;
    file.write(data, size);
    std::unique_ptr<TgaBilde> image = lesTga(file.path());
    if (image == nullptr) {
        return 0;
    }
    if ((image->channels != 3 && image->channels != 4) || image->width <= 0 || image->height <= 0 ||
        image->data == nullptr) {
        std::abort();
    }
    // Reading every byte makes the sanitizers check the block's size and that each byte
    // was written before the image was handed out.
    const size_t bytes = size_t(image->width) * size_t(image->height) * size_t(image->channels);
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; ++i) {
        sum += image->data[i];
    }
    return sum == 0xFFFFFFFFu ? 1 : 0;
}

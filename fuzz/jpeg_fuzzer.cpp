// Any bytes as the cloth image: lesJpeg either returns the empty Bilde or an image whose
// block holds width x height x components bytes, all written.
#include <cstdint>
#include <cstdlib>

#include "lintor/app/bilde.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file;
    file.write(data, size);
    Bilde image = lesJpeg(file.path());
    if (image.data == nullptr) {
        if (image.width != 0 || image.height != 0) {
            std::abort();
        }
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 || image.components <= 0) {
        std::abort();
    }
    const size_t bytes = size_t(image.width) * size_t(image.height) * size_t(image.components);
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; ++i) {
        sum += image.data[i];
    }
    std::free(image.data);
    return sum == 0xFFFFFFFFu ? 1 : 0;
}

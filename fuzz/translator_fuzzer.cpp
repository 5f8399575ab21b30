// Any bytes as a program file. The input is laid out as
//   one byte: the stage (odd: vertex, even: fragment),
//   the entry's name up to the first newline,
//   the program file.
// A translation either succeeds with GLSL text and no log, or fails with a log; it never
// crashes, hangs or overruns.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vevra/cgrt/translator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const cgrt::Stage stage = (data[0] & 1) ? cgrt::Stage::Vertex : cgrt::Stage::Fragment;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t newline = rest.find('\n');
    const std::string_view entry = rest.substr(0, newline);
    const std::string_view source =
        newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);

    const cgrt::Translation result = cgrt::translate(source, entry, stage);
    if (result.ok ? (result.glsl.empty() || !result.log.empty()) : result.log.empty()) {
        std::abort();
    }
    return 0;
}

// Any bytes as a program file and the files it includes. The input is laid out as
//   one byte: the stage (odd: vertex, even: fragment),
//   the entry's name up to the first newline,
//   the program file,
// and then any number of files that `#include "NAME"` finds, each after a line "=== NAME".
// A translation either succeeds with GLSL text and no log, or fails with a log; it never
// crashes, hangs or overruns, and its GLSL text stays within the bounds the GLSL compiler is
// protected by: its length, and the cost the translator counts with every call inlined and
// every loop run (program_cost.h).
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vevra/cgrt/program_cost.h"
#include "vevra/cgrt/translator.h"

namespace {

constexpr std::string_view kFileMark = "\n=== ";

// No GL stands behind the fuzzer, so what the GLSL compiler would make of an
// accepted program is judged by the bound the translator keeps it within.
bool withinCostBound(const cgrt::ProgramCost& cost) {
    return cost.inlinedTerms <= cgrt::kMaxInlinedTerms &&
           cost.longestChain <= cgrt::kMaxDependencyChain &&
           cost.constantTerms <= cgrt::kMaxConstantTerms;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const cgrt::Stage stage = (data[0] & 1) ? cgrt::Stage::Vertex : cgrt::Stage::Fragment;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t newline = rest.find('\n');
    const std::string_view entry = rest.substr(0, newline);
    std::string_view files =
        newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);

    std::vector<std::string_view> parts;
    for (;;) {
        const size_t mark = files.find(kFileMark);
        parts.push_back(files.substr(0, mark));
        if (mark == std::string_view::npos) {
            break;
        }
        files.remove_prefix(mark + kFileMark.size());
    }
    const std::string_view source = parts[0];
    std::map<std::string, std::string> included;
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t nameEnd = parts[i].find('\n');
        included[std::string(parts[i].substr(0, nameEnd))] =
            nameEnd == std::string_view::npos ? "" : std::string(parts[i].substr(nameEnd + 1));
    }

    const cgrt::Translation result =
        cgrt::translate(source, entry, stage, [&included](const std::string& name) {
            cgrt::IncludedFile file;
            const auto found = included.find(name);
            if (found == included.end()) {
                file.error = "no such file";
            } else {
                file.ok = true;
                file.path = name;
                file.text = found->second;
            }
            return file;
        });
    if (result.ok ? (result.glsl.empty() || !result.log.empty() ||
                     result.glsl.size() > cgrt::kMaxGlslBytes || !withinCostBound(result.cost))
                  : result.log.empty()) {
        std::abort();
    }
    return 0;
}

// Fixed three-decimal formatting of floats and the dump text; see dump_text.h.
#include "vevra/gpu/dump_text.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "vevra/gpu/tekstur.h"

namespace {

// Values below 2^31 take the integer path: times 1000 they stay below 2^41.
constexpr int kLargestIntegerPathExponent = 30;
constexpr int kMantissaBits = 23;
constexpr int kExponentBias = 127;
constexpr std::uint64_t kThousand = 1000;

}  // namespace

char* formatFixed3(char* out, float value) {
    char* const limit = out + kFixed3Capacity;
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    const int exponentField = static_cast<int>((bits >> kMantissaBits) & 0xff);
    const int exponent = exponentField - kExponentBias;
    if (exponentField == 0xff || exponent > kLargestIntegerPathExponent) {
        return out + std::snprintf(out, kFixed3Capacity, "%3.3lf", static_cast<double>(value));
    }

    // value = mantissa * 2^-shift exactly; zero and subnormals (below 2^-126)
    // round to 0.000 with the sign kept, as printf does.
    std::uint64_t thousandths = 0;
    if (exponentField != 0) {
        const std::uint64_t mantissa = (bits & ((1u << kMantissaBits) - 1)) | (1u << kMantissaBits);
        const std::uint64_t scaled = mantissa * kThousand;  // below 2^34
        const int shift = kMantissaBits - exponent;
        if (shift <= 0) {
            thousandths = scaled << -shift;  // an integer value, below 2^41
        } else if (shift < 40) {
            // Round half to even on the exact remainder.
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            const std::uint64_t remainder = scaled & ((half << 1) - 1);
            thousandths = scaled >> shift;
            if (remainder > half || (remainder == half && (thousandths & 1) != 0)) {
                ++thousandths;
            }
        }
        // A shift of 40 or more leaves a value below 2^34 / 2^40 thousandths:
        // under half a thousandth, so 0.
    }

    if (negative) {
        *out++ = '-';
    }
    out = std::to_chars(out, limit, thousandths / kThousand).ptr;
    const unsigned decimals = static_cast<unsigned>(thousandths % kThousand);
    out[0] = '.';
    out[1] = static_cast<char>('0' + decimals / 100);
    out[2] = static_cast<char>('0' + decimals / 10 % 10);
    out[3] = static_cast<char>('0' + decimals % 10);
    return out + 4;
}

void appendDumpText(std::string& text, int width, int height, const float* texels) {
    // Longest record: the column, "(", four values and their separators, ")\t ".
    constexpr int kRecordCapacity = 16 + 4 * (kFixed3Capacity + 1) + 3;
    char record[kRecordCapacity];
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float* texel = texels + kFloatsPerTexel * (y * width + x);
            char* end = std::to_chars(record, record + 16, x).ptr;
            *end++ = '(';
            for (int i = 0; i < kFloatsPerTexel; ++i) {
                end = formatFixed3(end, texel[i]);
                *end++ = i + 1 < kFloatsPerTexel ? ' ' : ')';
            }
            *end++ = '\t';
            *end++ = ' ';
            text.append(record, end);
        }
        text += '\n';
    }
}

// The GLSL compiler's messages as a user of the program files reads them.
#include "vevra/cgrt/compiler_log.h"

#include <gtest/gtest.h>

namespace {

TEST(CompilerLog, MessagesAreLocatedAndWordedInTheLanguagesTerms) {
    const std::vector<std::string> files = {"", "gitter.cg"};
    const struct {
        const char* glsl;
        const char* shown;
    } cases[] = {
        {"0:4(12): error: initializer of type vec2 cannot be assigned to variable of type vec3\n",
         "line 4: error: initializer of type float2 cannot be assigned to variable of type "
         "float3\n"},
        {"1:30(5): error: `return' with wrong type vec2, in function `cg_vek' returning vec3\n",
         "line 30 of gitter.cg: error: `return' with wrong type float2, in function `vek' "
         "returning float3\n"},
        {"0:9(1): error: no matching function for call to `mix(vec4, vec2, int)'",
         "line 9: error: no matching function for call to `lerp(float4, float2, int)'"},
        {"0:5(1): error:    ivec2 clamp(ivec2, int, int)\n0:5(1): error: "
         "texture2DRect(sampler2DRect)\n",
         "line 5: error:    int2 clamp(int2, int, int)\nline 5: error: texRECT(samplerRECT)\n"},
        // The reference compiler's form, as other drivers write it too
        // (recorded from glslangValidator): severity first, no column.
        {"ERROR: 1:4: 'mix' : no matching overloaded function found \n"
         "ERROR: 1:4: '' : compilation terminated \n"
         "ERROR: 2 compilation errors.  No code generated.\n",
         "line 4 of gitter.cg: error: 'lerp' : no matching overloaded function found \n"
         "line 4 of gitter.cg: error: '' : compilation terminated \n"
         "ERROR: 2 compilation errors.  No code generated.\n"},
        {"ERROR: 0:5: '=' :  cannot convert from ' global 2-component vector of float' to ' "
         "temp 3-component vector of float'\n",
         "line 5: error: '=' :  cannot convert from ' global 2-component vector of float' to ' "
         "temp 3-component vector of float'\n"},
        {"WARNING: 0:2: 'cg_k' : unused\n", "line 2: warning: 'k' : unused\n"},
        // "S(L) : error C0000: ...", the source string and line in parentheses.
        {"0(5) : error C1035: assignment of incompatible types\n"
         "1(30) : warning C7050: \"cg_d\" might be used before being initialized\n",
         "line 5: error C1035: assignment of incompatible types\n"
         "line 30 of gitter.cg: warning C7050: \"d\" might be used before being initialized\n"},
        {"0(9) : error C1115: unable to find compatible overloaded function \"mix(vec4, vec2, "
         "int)\"",
         "line 9: error C1115: unable to find compatible overloaded function \"lerp(float4, "
         "float2, int)\""},
        // Near misses of the three forms are no places.
        {"ERROR: x:1: y\n0(5): error\n0:5: z\n0:5(x): w\n",
         "ERROR: x:1: y\n0(5): error\n0:5: z\n0:5(x): w\n"},
        // Names of the file that begin with '_' have a prefix of their own.
        {"0:3(1): error: `cgu_uv' undeclared, `cg_cgu_x' too\n",
         "line 3: error: `_uv' undeclared, `cgu_x' too\n"},
        // Words that merely contain a spelling, a source the translation does not
        // have, and a line that is no message stay as they are.
        {"0:2(1): error: vec3x cg_ vec", "line 2: error: vec3x cg_ vec"},
        {"7:2(1): error: x\n99999999999999999999:1(1): y\n",
         "line 2 of source 7: error: x\nline 1 of source 99999999999999999999: y\n"},
        {"the GLSL compiler failed:\n", "the GLSL compiler failed:\n"},
        {"0:(: ", "0:(: "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cgrt::inProgramFileTerms(c.glsl, files), c.shown) << c.glsl;
    }
}

}  // namespace

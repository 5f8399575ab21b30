// Translations handed to a second, strict GLSL compiler, the reference front
// end glslangValidator (scripts/deps.sh installs it): what Mesa lets pass it
// may refuse, and its messages must name the program files' places as well.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "language_forms.h"
#include "scratch_folder.h"
#include "shell_word.h"
#include "vevra/cgrt/compiler_log.h"
#include "vevra/cgrt/translator.h"

namespace {

// The compiler's whole output on the GLSL text of one fragment program.
std::string referenceCompilerLog(const std::string& glsl) {
    const ScratchFolder folder;
    const std::string file = folder.write("program.frag", glsl);
    const std::string command = "glslangValidator " + shellWord(file) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    std::string log;
    if (pipe != nullptr) {
        char chunk[4096];
        for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
            log.append(chunk, n);
        }
        pclose(pipe);
    }
    return log;
}

TEST(SecondCompiler, AnErrorAfterAnIncludeNamesTheProgramFileAndItsLine) {
    const char* program =
        "// A type error after an #include.\n"
        "#include \"twice.cg\"\n"
        "float4 main(float2 coords : TEXCOORD0) : COLOR\n"
        "{\n"
        "    float3 c = twice(coords);\n"
        "    return float4(c, 1);\n"
        "}\n";
    const cgrt::IncludeResolver twice = [](const std::string& name) {
        cgrt::IncludedFile f;
        f.ok = name == "twice.cg";
        f.path = name;
        f.text = "// Included.\nfloat2 twice(float2 v)\n{\n    return 2.0 * v;\n}\n";
        return f;
    };
    const cgrt::Translation t = cgrt::translate(program, "main", cgrt::Stage::Fragment, twice);
    ASSERT_TRUE(t.ok) << t.log;
    const std::string log = cgrt::inProgramFileTerms(referenceCompilerLog(t.glsl), t.files);
    EXPECT_NE(log.find("\nline 5: error: "), std::string::npos) << log;
    EXPECT_EQ(log.find("twice.cg"), std::string::npos) << log;
}

TEST(SecondCompiler, EveryPromisedFormCompilesWithoutErrorsOrWarnings) {
    for (const LanguageForm& form : kLanguageForms) {
        const cgrt::Translation t =
            cgrt::translate(std::string(form.source) + kFormEntry, "main", cgrt::Stage::Fragment);
        ASSERT_TRUE(t.ok) << form.what << ": " << t.log;
        const std::string log = referenceCompilerLog(t.glsl);
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << form.what << ":\n" << log << t.glsl;
        EXPECT_EQ(log.find("WARNING"), std::string::npos) << form.what << ":\n" << log << t.glsl;
    }
}

}  // namespace

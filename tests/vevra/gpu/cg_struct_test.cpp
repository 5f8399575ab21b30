// CGStruct: how program files are found, what is printed, which handles a
// pair ends up with, and how construction fails. Every test makes the fixture
// folder "programs" the shipped program folder, so a file that is not in the
// working directory comes from there.
#include "vevra/gpu/cg_struct.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "death.h"
#include "hidden_gl_window.h"
#include "scratch_folder.h"

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

class CGStructTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A re-executed child makes a GL context of its own; a forked one
        // would share the parent's connection to the X server.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        openHiddenGlWindow();
        setShippedProgramFolder(TEST_PROGRAM_DIR);
    }
    // Every test runs in an empty working directory unless it writes files.
    ScratchFolder m_dir{ScratchFolder::kAsWorkingDirectory};
};

TEST_F(CGStructTest, HandlesFollowTheCallersNamesAndMissingOnesAreNull) {
    const char* vertexNames[] = {"scale", "nosuchVertex", "unusedSize"};
    const char* fragmentNames[] = {"unused", "nosuch", "used"};
    ::testing::internal::CaptureStdout();
    CGStruct pair("params.cg", "params.cg", vertexNames, 3, fragmentNames, 3, "vertexMain",
                  "fragmentMain");
    std::string out = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(out,
              "Skal lage CGStruct(params.cg(vertexMain), params.cg(fragmentMain))\n"
              "Klarte ikke \xe5 bind parameteren <nosuchVertex>\n"
              "Klarte ikke \xe5 bind parameteren <nosuch>\n");
    ASSERT_EQ(pair.m_numVertexParams, 3);
    ASSERT_EQ(pair.m_numFragmentParams, 3);
    EXPECT_NE(pair.m_vertexParams[0], nullptr);
    EXPECT_EQ(pair.m_vertexParams[1], nullptr);
    EXPECT_NE(pair.m_vertexParams[2], nullptr);
    EXPECT_NE(pair.m_fragmentParams[0], nullptr);
    EXPECT_EQ(pair.m_fragmentParams[1], nullptr);
    EXPECT_NE(pair.m_fragmentParams[2], nullptr);
    EXPECT_NE(pair.m_vertexParams[0], pair.m_vertexParams[2]);
    EXPECT_NE(pair.m_fragmentParams[0], pair.m_fragmentParams[2]);
    EXPECT_NE(pair.m_vertexProgram, nullptr);
    EXPECT_NE(pair.m_fragmentProgram, nullptr);
    EXPECT_NE(pair.m_vertexProfile, CG_PROFILE_UNKNOWN);
    EXPECT_NE(pair.m_fragmentProfile, CG_PROFILE_UNKNOWN);
}

TEST_F(CGStructTest, FragmentOnlyPairPrintsEmptyVertexSideAndHasNoVertexProgram) {
    const char* fragmentNames[] = {"used"};
    ::testing::internal::CaptureStdout();
    CGStruct pair(nullptr, "params.cg", nullptr, 0, fragmentNames, 1, nullptr, "fragmentMain");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Skal lage CGStruct((), params.cg(fragmentMain))\n");
    EXPECT_EQ(pair.m_vertexProgram, nullptr);
    EXPECT_EQ(pair.m_numVertexParams, 0);
    EXPECT_NE(pair.m_fragmentParams[0], nullptr);
}

// The working directory's copy declares "fromWorkingDir" where the shipped
// copy declares "fromFallback": the handle found tells which file compiled.
TEST_F(CGStructTest, WorkingDirectoryComesBeforeTheShippedFolder) {
    m_dir.write("shadowed.cg",
                "void vertexMain(float4 position : POSITION, out float4 p : POSITION,\n"
                "                uniform float fromWorkingDir)\n"
                "{ p = position * fromWorkingDir; }\n"
                "float4 fragmentMain(uniform float fromWorkingDir) : COLOR\n"
                "{ return float4(fromWorkingDir, 0.0, 0.0, 1.0); }\n");
    const char* names[] = {"fromWorkingDir", "fromFallback"};
    ::testing::internal::CaptureStdout();
    CGStruct local("shadowed.cg", "shadowed.cg", names, 2, names, 2, "vertexMain", "fragmentMain");
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(local.m_vertexParams[0], nullptr);
    EXPECT_EQ(local.m_vertexParams[1], nullptr);
    EXPECT_NE(local.m_fragmentParams[0], nullptr);
    EXPECT_EQ(local.m_fragmentParams[1], nullptr);

    unlink("shadowed.cg");
    ::testing::internal::CaptureStdout();
    CGStruct shipped("shadowed.cg", "shadowed.cg", names, 2, names, 2, "vertexMain",
                     "fragmentMain");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(shipped.m_vertexParams[0], nullptr);
    EXPECT_NE(shipped.m_vertexParams[1], nullptr);
    EXPECT_EQ(shipped.m_fragmentParams[0], nullptr);
    EXPECT_NE(shipped.m_fragmentParams[1], nullptr);
}

// An included file is looked for in the working directory first, also by a
// program file that came from the shipped folder: a helper edited there is
// used by every program, and a broken one is reported where it is.
TEST_F(CGStructTest, IncludedFilesComeFromTheWorkingDirectoryFirst) {
    const char* names[] = {"gain"};
    ::testing::internal::CaptureStdout();
    CGStruct shipped(nullptr, "included.cg", nullptr, 0, names, 1, nullptr, "fragmentMain");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Skal lage CGStruct((), included.cg(fragmentMain))\n");
    EXPECT_NE(shipped.m_fragmentProgram, nullptr);

    m_dir.write("helper.cg", "float4 value(float gain)\n{\n    return float4(gian);\n}\n");
    EXPECT_EXIT(
        {
            stdoutToStderr();
            CGStruct pair(nullptr, "included.cg", nullptr, 0, names, 1, nullptr, "fragmentMain");
        },
        ExitedWithCode(EXIT_FAILURE),
        HasSubstr(std::string(TEST_PROGRAM_DIR) +
                  "/included.cg: line 3 of helper.cg: unknown name 'gian'\n"));
}

// A user who edits a program file in the working directory and breaks it
// sees why the edit has no effect; one who has no copy there sees nothing.
TEST_F(CGStructTest, BrokenWorkingDirectoryCopyIsReportedOnStderrAndTheShippedOneUsed) {
    const char* names[] = {"fromFallback"};
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    CGStruct absent(nullptr, "shadowed.cg", nullptr, 0, names, 1, nullptr, "fragmentMain");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    m_dir.write("shadowed.cg",
                "float4 fragmentMain(uniform float fromWorkingDir) : COLOR\n"
                "{\n"
                "    float4 c = float4(fromWorkingDir)\n"
                "    float3 d = c;\n"
                "    return c;\n"
                "}\n");
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    CGStruct pair(nullptr, "shadowed.cg", nullptr, 0, names, 1, nullptr, "fragmentMain");
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(pair.m_fragmentParams[0], nullptr) << "the shipped copy is used";
    EXPECT_THAT(err, HasSubstr("shadowed.cg: line 3: expected ';' after the declaration"));
    EXPECT_THAT(err, EndsWith("Klarte ikke \xe5 laste shadowed.cg fra arbeidskatalogen; bruker " +
                              std::string(TEST_PROGRAM_DIR) + "/shadowed.cg i stedet\n"));
    EXPECT_EQ(out, "Skal lage CGStruct((), shadowed.cg(fragmentMain))\n");

    // Errors that only the GLSL compiler finds name the language's types.
    m_dir.write("shadowed.cg",
                "float4 fragmentMain(uniform float fromWorkingDir) : COLOR\n"
                "{\n"
                "    float3 d = float2(fromWorkingDir);\n"
                "    return float4(d, 1.0);\n"
                "}\n");
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    CGStruct typed(nullptr, "shadowed.cg", nullptr, 0, names, 1, nullptr, "fragmentMain");
    ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("shadowed.cg: the GLSL compiler failed:\nline 3: error: initializer of "
                          "type float2 cannot be assigned to variable of type float3\n"));
}

struct FailureCase {
    const char* label;
    const char* vertexFile;
    const char* fragmentFile;
    const char* fragmentEntry;
    const char* message;
    // What the runtime's error text must name: the last file that failed.
    const char* named;
};

// Both programs are compiled before either is tested, so a missing vertex
// file is reported with the error of the fragment compile that followed it.
const FailureCase kFailures[] = {
    {"missing fragment file", nullptr, "missing.cg", "fragmentMain",
     "Klarte ikke \xe5 laste fragmentprogrammet", "missing.cg"},
    {"fragment file that does not compile", nullptr, "broken.cg", "fragmentMain",
     "Klarte ikke \xe5 laste fragmentprogrammet", "broken.cg"},
    {"entry the file lacks", nullptr, "params.cg", "nosuchEntry",
     "Klarte ikke \xe5 laste fragmentprogrammet", "params.cg"},
    {"missing vertex file, fragment also failing", "missingVertex.cg", "missingFragment.cg",
     "fragmentMain", "Klarte ikke \xe5 laste vertexprogrammet", "missingFragment.cg"},
    {"missing vertex file, good fragment", "missingVertex.cg", "params.cg", "fragmentMain",
     "Klarte ikke \xe5 laste vertexprogrammet", ""},
};

// Both copies broken: the report holds the errors of each place once, and
// nothing about the vertex program, which loaded from the shipped folder.
TEST_F(CGStructTest, ProgramBrokenInBothPlacesIsReportedOnceWithBothPlacesErrors) {
    m_dir.write("broken.cg", "float4 fragmentMain() : COLOR\n{\n    return nope;\n}\n");
    const std::string shipped = std::string(TEST_PROGRAM_DIR) + "/broken.cg";
    EXPECT_EXIT(
        {
            stdoutToStderr();
            CGStruct pair("params.cg", "broken.cg", nullptr, 0, nullptr, 0, "vertexMain",
                          "fragmentMain");
        },
        ExitedWithCode(EXIT_FAILURE),
        ::testing::MatchesRegex(
            "Skal lage CGStruct\\(params.cg\\(vertexMain\\), broken.cg\\(fragmentMain\\)\\)\n"
            "\n\nKlarte ikke \xe5 laste fragmentprogrammet\n"
            "the program did not compile:\n"
            "broken.cg: line 3: unknown name 'nope'\n"
            "the program did not compile:\n" +
            shipped + ": line 4: expected ';' after the return statement, found '}'\n\n\n"));
}

TEST_F(CGStructTest, ProgramThatCompilesNowhereEndsTheProcessWithTheReport) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.label);
        EXPECT_EXIT(
            {
                stdoutToStderr();
                CGStruct pair(c.vertexFile, c.fragmentFile, nullptr, 0, nullptr, 0, "vertexMain",
                              c.fragmentEntry);
            },
            ExitedWithCode(EXIT_FAILURE),
            AllOf(StartsWith("Skal lage CGStruct("),
                  HasSubstr(std::string("\n\n\n") + c.message + "\n"), HasSubstr(c.named),
                  EndsWith("\n\n\n")));
    }
}

// Something that is not a regular file where a program file or an included
// file would be found: a FIFO without a writer, a link to one, a device. It
// is neither read nor waited on, but reported as what it is.
enum class Planted { Fifo, LinkToFifo, Device };

struct PlantedCase {
    const char* label;
    Planted what;
};

constexpr PlantedCase kPlanted[] = {
    {"a FIFO", Planted::Fifo},
    {"a link to a FIFO", Planted::LinkToFifo},
    {"a device", Planted::Device},
};

void plant(const ScratchFolder& dir, const std::string& name, Planted what) {
    const std::string path = dir / name;
    switch (what) {
        case Planted::Fifo:
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
            break;
        case Planted::LinkToFifo:
            ASSERT_EQ(mkfifo((path + ".fifo").c_str(), 0644), 0);
            ASSERT_EQ(symlink((path + ".fifo").c_str(), path.c_str()), 0);
            break;
        case Planted::Device:
            ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
            break;
    }
}

// The same report is printed once per process, so it is looked for in what
// all the cases printed together.
TEST_F(CGStructTest, NotRegularWorkingDirectoryCopyIsReportedAndTheShippedOneUsed) {
    const char* names[] = {"fromFallback"};
    std::string err;
    for (const PlantedCase& c : kPlanted) {
        SCOPED_TRACE(c.label);
        ScratchFolder dir(ScratchFolder::kAsWorkingDirectory);
        plant(dir, "shadowed.cg", c.what);
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        CGStruct pair(nullptr, "shadowed.cg", nullptr, 0, names, 1, nullptr, "fragmentMain");
        ::testing::internal::GetCapturedStdout();
        err += ::testing::internal::GetCapturedStderr();
        EXPECT_NE(pair.m_fragmentParams[0], nullptr) << "the shipped copy is used";
    }
    EXPECT_THAT(err, HasSubstr("shadowed.cg: not a regular file\nKlarte ikke \xe5 laste "
                               "shadowed.cg fra arbeidskatalogen"));
}

// An included file in the working directory is used by every program, the
// shipped ones too: one that cannot be read ends the process, named.
TEST_F(CGStructTest, NotRegularIncludedFileEndsTheProcessWithTheReport) {
    const char* names[] = {"gain"};
    for (const PlantedCase& c : kPlanted) {
        SCOPED_TRACE(c.label);
        ScratchFolder dir(ScratchFolder::kAsWorkingDirectory);
        plant(dir, "helper.cg", c.what);
        EXPECT_EXIT(
            {
                stdoutToStderr();
                CGStruct pair(nullptr, "included.cg", nullptr, 0, names, 1, nullptr,
                              "fragmentMain");
            },
            ExitedWithCode(EXIT_FAILURE),
            AllOf(HasSubstr("Klarte ikke \xe5 laste fragmentprogrammet"),
                  HasSubstr("helper.cg: not a regular file\n")));
    }
}

}  // namespace

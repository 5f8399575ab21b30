// The state a new simulator starts from: its console report (the order in which
// it makes its textures, and the error checks between them), the rest-length
// and filter textures, the initial contents of the targets, and the first
// copy pass, which runs before any scalar index has been set; and a force
// program of the user's own, written to the interface the programs are handed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "hidden_gl_window.h"
#include "scratch_folder.h"
#include "simulator_fixture.h"
#include "vevra/app/simulator_programs.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/tekstur.h"

namespace {

// Unequal spacings, not grid sides, tell the axes apart in these tests: W and H are both 10, so
// particle p sits in column p % W and row p / W, and particle 44 is column 4, row 4.
constexpr int W = 10;
constexpr int H = 10;
constexpr int N = W * H;

// One simulator is built before the first test and shared by the whole suite, because its console
// report and its initial state come from a single construction. The tests of the initial state
// only read from it. The one that runs a pass writes Var, QS and DV1, none of which the others
// inspect; a new test that changes a target checked here would make the results depend on test
// order.
class SimulatorConstruction : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The capture has to start before the constructor runs, since the report is printed during
        // construction, and it ends right after, so that output from the tests themselves is not
        // swallowed.
        testing::internal::CaptureStdout();
        sim = makeSimulator(W, H);
        output = new std::string(testing::internal::GetCapturedStdout());
    }

    // The buffer is sized from the texture itself, four floats per texel, because glGetTexImage
    // returns the whole level and takes no size. GL_BGRA must match the format upload uses, or
    // floats 0 and 2 would come back swapped.
    static std::vector<float> read(Tekstur* t) {
        std::vector<float> data(4 * t->getWidth() * t->getHeight());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, t->getId());
        glGetTexImage(GL_TEXTURE_RECTANGLE_ARB, 0, GL_BGRA, GL_FLOAT, data.data());
        return data;
    }

    static Simulator* sim;
    static std::string* output;
};

Simulator* SimulatorConstruction::sim = nullptr;
std::string* SimulatorConstruction::output = nullptr;

TEST_F(SimulatorConstruction, ReportsEveryProgramTheGridAndEverySpringFromBothEnds) {
    std::istringstream lines(*output);
    std::string line;
    int programs = 0;
    int distances = 0;
    int grid = 0;
    std::string firstDistance;
    while (std::getline(lines, line)) {
        // rfind with start position 0 can match only at the beginning of the line, so this is a
        // prefix test; the bool adds 0 or 1.
        programs += line.rfind("Skal lage CGStruct(", 0) == 0;
        grid += line == "(10, 10)";
        if (line.rfind("Sjekker avstand mellom ", 0) == 0) {
            if (distances++ == 0) {
                firstDistance = line;
            }
        }
        EXPECT_EQ(line.find("Klarte ikke"), std::string::npos) << line;
        EXPECT_EQ(line.find("GL-error"), std::string::npos) << line;
    }
    EXPECT_EQ(programs, 21);
    EXPECT_EQ(grid, 1);
    // Each particle reports every partner in its clipped 5 x 5 window, so a spring counts once
    // from either end. Along one side the window widths are 3, 4, six times 5, 4 and 3, together
    // 44; 44 * 44 less the 100 particles themselves gives 1836.
    EXPECT_EQ(distances, 1836);
    EXPECT_EQ(firstDistance, "Sjekker avstand mellom (0, 0) og (1, 0) med offset (1, 0)");
}

// The lines after the last spring line: each texture as it is made, in the
// order vevra has always made them, then the render targets.
TEST_F(SimulatorConstruction, ReportsTheTexturesInTheOrderTheyAreMade) {
    const char* const sizes[] = {
        "10x10",                                       // F
        "26x100",                                      // rest lengths
        "26x300",                                      // DFDX
        "26x300",                                      // DFDV
        "10x10",  "10x10", "10x10", "10x10",           // Pos, Vel, PosFoer, VelFoer
        "10x10",  "10x10",                             // b, b1
        "26x300",                                      // A
        "10x10",                                       // masses
        "10x30",                                       // filter
        "10x10",  "10x10", "10x10",                    // nullVek, P, P1
        "10x10",  "10x10", "10x10", "10x10", "10x10",  // r1, r, QS, DV1, DV
        "10x10",  "10x10", "10x10", "10x10", "10x10",  // cTmp, c, Var, halv0, halv1
    };
    std::vector<std::string> expected;
    for (const char* size : sizes) {
        expected.push_back(std::string("Binder en tekstur som er ") + size);
        expected.push_back("Binder en FLOAT-tekstur");
    }
    expected.insert(expected.end(), Simulator::kRoleCount - 2, "Oppretter Draw");

    std::istringstream lines(output->substr(output->rfind("Sjekker avstand")));
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> made;
    while (std::getline(lines, line)) {
        made.push_back(line);
    }
    EXPECT_EQ(made, expected);
}

// A sheet whose block textures are one row taller than the driver allows: the
// driver refuses DFDX, DFDV and A, and each is reported at the check that
// follows it. Nothing on standard input: each report's wait for a key ends at
// once.
TEST(SimulatorConstructionChecks, ReportsAFailedTextureAtTheCheckAfterIt) {
    openHiddenGlWindow();  // the context, for the driver's limit
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB, &largest);
    constexpr int kWidth = 2;
    const int height = largest / (3 * kWidth) + 1;  // 3N > largest, 3H <= largest
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);

    testing::internal::CaptureStdout();
    makeSimulator(kWidth, height);
    const std::string report = testing::internal::GetCapturedStdout();
    glGetError();

    std::istringstream lines(report);
    std::string line;
    std::vector<std::string> errors;
    while (std::getline(lines, line)) {
        if (line.rfind("GL-error(", 0) == 0) {
            errors.push_back(line);
        }
    }
    const std::string invalid = "GL-error(" + std::to_string(GL_INVALID_VALUE) + "): ";
    const std::vector<std::string> expected = {
        invalid + "Etter f\xf8rste kvante med teksturer",
        invalid + "Etter f\xf8rste kvante med teksturer",
        invalid + "Etter teksturer",
    };
    EXPECT_EQ(errors, expected);
}

TEST_F(SimulatorConstruction, RestLengthsCoverExactlyThePartnersInsideTheGrid) {
    const std::vector<float> rest = read(sim->rest());
    ASSERT_EQ(rest.size(), 4u * 26 * N);
    // The texture has 26 texels per particle, one particle per row, so texel k of particle p
    // starts at float 4 * (p * 26 + k).
    auto texel = [&](int p, int k) { return &rest[4 * (p * 26 + k)]; };
    for (int p = 0; p < N; ++p) {
        const int c = p % W;
        const int r = p / W;
        // Partners inside the grid: the columns times the rows of the 5 x 5
        // window clipped to the grid, less the particle itself.
        const int columns = std::min(c + 2, W - 1) - std::max(c - 2, 0) + 1;
        const int rows = std::min(r + 2, H - 1) - std::max(r - 2, 0) + 1;
        int partners = 0;
        for (int k = 0; k < 26; ++k) {
            const float* t = texel(p, k);
            // A nonzero length marks a used slot: the length is repeated in floats 0 to 2 and
            // float 3 holds the slot number. Unused slots must be zero in all four floats.
            if (t[0] != 0.0f) {
                ++partners;
                EXPECT_EQ(t[1], t[0]);
                EXPECT_EQ(t[2], t[0]);
                EXPECT_EQ(t[3], static_cast<float>(k));
            } else {
                EXPECT_TRUE(t[1] == 0.0f && t[2] == 0.0f && t[3] == 0.0f) << p << " " << k;
            }
        }
        EXPECT_EQ(partners, columns * rows - 1) << "particle " << p;
        EXPECT_EQ(texel(p, 0)[0], 0.0f);
        // Slot 13 is the centre of the window, offset (0, 0), so it never names a partner; slot 0
        // lies outside the window numbering altogether.
        EXPECT_EQ(texel(p, 13)[0], 0.0f);
    }

    std::string slots;
    for (int k = 0; k < 26; ++k) {
        if (texel(0, k)[0] != 0.0f) {
            slots += std::to_string(k) + " ";
        }
    }
    // Slot k from 1 on stands for the offset ((k - 1) % 5 - 2, (k - 1) / 5 - 2). The corner
    // particle 0 has only partners with no negative offset: 14 is (1, 0), 18 is (0, 1) and 25 is
    // (2, 2).
    EXPECT_EQ(slots, "14 15 18 19 20 23 24 25 ");

    const int indre = 4 * W + 4;
    // Neighbours are 2 apart along a row and 1 apart between rows. Slot 19 is offset (1, 1),
    // length sqrt(4 + 1), and slot 1 is (-2, -2), length sqrt(16 + 4).
    EXPECT_EQ(texel(indre, 14)[0], 2.0f);
    EXPECT_EQ(texel(indre, 18)[0], 1.0f);
    EXPECT_EQ(texel(indre, 19)[0], std::sqrt(5.0f));
    EXPECT_EQ(texel(indre, 1)[0], std::sqrt(20.0f));
}

TEST_F(SimulatorConstruction, FilterFixesRowZeroOnly) {
    const std::vector<float> S = read(sim->S());
    ASSERT_EQ(S.size(), 4u * W * 3 * H);
    for (int r = 0; r < H; ++r) {
        for (int c = 0; c < W; ++c) {
            for (int e = 0; e < 3; ++e) {
                // Three texel rows per sheet row form a 3 x 3 matrix for each particle: texel row
                // 3 * r + e holds matrix row e. It is the identity for free particles and zero in
                // sheet row 0.
                const float* t = &S[4 * ((3 * r + e) * W + c)];
                for (int m = 0; m < 4; ++m) {
                    const float expected = (r > 0 && m == e) ? 1.0f : 0.0f;
                    EXPECT_EQ(t[m], expected) << c << " " << r << " " << e << " " << m;
                }
            }
        }
    }
}

TEST_F(SimulatorConstruction, TargetsStartFromTheFlatSheetAtRest) {
    for (Simulator::Role role : {Simulator::kF, Simulator::kPos, Simulator::kPosFoer}) {
        const std::vector<float> x = readBack(sim->target(role), W, H);
        for (int p = 0; p < N; ++p) {
            EXPECT_EQ(x[4 * p + 0], 2.0f * (p % W));
            EXPECT_EQ(x[4 * p + 1], 1.0f * (p / W));
            EXPECT_EQ(x[4 * p + 2], 0.0f);
            EXPECT_EQ(x[4 * p + 3], 1.0f);
        }
    }
    const std::vector<float> null(4 * N, 0.0f);
    for (Simulator::Role role :
         {Simulator::kVel, Simulator::kVelFoer, Simulator::kB, Simulator::kB1, Simulator::kP,
          Simulator::kP1, Simulator::kNullVek}) {
        EXPECT_EQ(readBack(sim->target(role), W, H), null) << "role " << role;
    }
    const std::vector<float> zeroBlock(4 * 26 * 3 * N, 0.0f);
    for (Simulator::Role role : {Simulator::kDFDX, Simulator::kDFDV, Simulator::kA}) {
        EXPECT_EQ(readBack(sim->target(role), 26, 3 * N), zeroBlock) << "role " << role;
    }
    EXPECT_EQ(read(sim->masse()), std::vector<float>(4 * N, 1.0f));
}

// The first copy of a step runs before any scalar product has given the copy
// program its indices; whatever Var holds, it must copy unscaled. Two indices
// that were never set are equal, so a copy that read them in place of "none"
// would scale by a scalar divided by itself: 1, unless the scalar is 0 or NaN.
// It would read texel (0, 0) of whatever its var sampler finds (kopierVek binds
// no Var), so Var and the source both hold the case there.
TEST_F(SimulatorConstruction, FirstCopyIgnoresVarBeforeAnyIndexIsSet) {
    for (const float first : {0.0f, std::nanf("")}) {
        std::vector<float> var = randomValues(4 * N, -3.0f, 3.0f, 7);
        std::vector<float> source = randomValues(4 * N, -10.0f, 10.0f, 8);
        std::fill(var.begin(), var.begin() + 4, first);
        std::fill(source.begin(), source.begin() + 4, first);
        upload(sim->target(Simulator::kVar), var);
        upload(sim->target(Simulator::kQS), source);
        preparePasses();
        sim->kopierVek(sim->target(Simulator::kDV1), sim->target(Simulator::kQS), W, H);
        const std::vector<float> copy = readBack(sim->target(Simulator::kDV1), W, H);
        ASSERT_EQ(copy.size(), source.size());
        EXPECT_EQ(std::memcmp(copy.data(), source.data(), copy.size() * sizeof(float)), 0)
            << "Var (0, 0) and the source's texel (0, 0) " << first;
    }
}

// A force program that a user writes from the documented interface alone, in
// the working directory: it has the six parameters that vevra hands the force
// program and nothing else, and it is the one the simulator loads, binds and
// runs. Its force shows that P0, size, ks and kd reach it.
TEST(SimulatorProgramFiles, AForceProgramWithTheDocumentedParametersLoadsAndRuns) {
    ScratchFolder folder(ScratchFolder::kAsWorkingDirectory);
    folder.write("beregnF.cg", R"(
float4 main(float2 coords : TEXCOORD0, uniform samplerRECT P0, uniform samplerRECT V0,
            uniform samplerRECT rest, uniform float ks, uniform float kd,
            uniform float2 size) : COLOR
{
    float2 ij = floor(coords * size);
    return float4(ks, kd, texRECT(P0, ij + 0.5).b, 1.0);
}
)");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Simulator* sim = makeSimulator(W, H);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find("Klarte ikke"), std::string::npos) << out;
    EXPECT_EQ(err, "");

    constexpr float kKs = 3.0f;
    constexpr float kKd = 0.5f;
    sim->setSpringConstants(kKs, kKd);
    sim->setDumpEnabled(false);
    sim->step();
    // A texel returned as (r, g, b, a) is stored as (b, g, r, a).
    const std::vector<float> F = readBack(sim->target(Simulator::kF), W, H);
    for (int p = 0; p < N; ++p) {
        const float expected[] = {2.0f * (p % W), kKd, kKs, 1.0f};
        for (int e = 0; e < 4; ++e) {
            ASSERT_EQ(F[4 * p + e], expected[e]) << "particle " << p << " float " << e;
        }
    }
}

// The language notes tell a user which parameters vevra hands each program;
// they must name the ones the simulator makes the program with, in its order.
TEST(SimulatorProgramFiles, TheLanguageNotesListTheParametersOfEveryProgram) {
    const std::string notes = readFile(LANGUAGE_NOTES);
    const size_t section = notes.find("## What vevra hands its programs");
    ASSERT_NE(section, std::string::npos) << LANGUAGE_NOTES;
    // "| `file` | `entry`, `entry` | `name`, `name` |" rows, by file and entry.
    std::map<std::string, std::vector<std::string>> listed;
    std::istringstream lines(notes.substr(section, notes.find("\n## ", section + 1) - section));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::vector<std::string>> cells;
        std::istringstream row(line);
        std::string cell;
        std::getline(row, cell, '|');
        while (std::getline(row, cell, '|')) {
            // The words between pairs of backquotes.
            std::vector<std::string> names;
            std::istringstream words(cell);
            std::string word;
            for (bool quoted = false; std::getline(words, word, '`'); quoted = !quoted) {
                if (quoted) {
                    names.push_back(word);
                }
            }
            cells.push_back(names);
        }
        if (line.rfind("| `", 0) == 0 && cells.size() >= 3 && cells[0].size() == 1) {
            for (const std::string& entry : cells[1]) {
                listed[cells[0][0] + " " + entry] = cells[2];
            }
        }
    }
    auto names = [](const auto& list) {
        return std::vector<std::string>(std::begin(list), std::end(list));
    };
    using namespace program;
    const std::map<std::string, std::vector<std::string>> made = {
        {"beregnF.cg main", names(kBeregnF)},
        {"beregnDFDX.cg main", names(kBeregnDFDX)},
        {"beregnDFDV.cg main", names(kBeregnDFDV)},
        {"itererV0.cg main", names(kItererV0)},
        {"itererP0.cg main", names(kItererP0)},
        {"genererA.cg main", names(kGenererA)},
        {"genererP.cg genP", names(kGenP)},
        {"genererP.cg genP1", names(kGenP)},
        {"library.cg mulSMatVekFil", names(kMulSMatVekFil)},
        {"library.cg sumVekVek", names(kVekVek)},
        {"library.cg minusVekVek", names(kVekVek)},
        {"library.cg mulVekVek", names(kVekVek)},
        {"library.cg mulIMatVekFil", names(kMulIMatVekFil)},
        {"library.cg sumVekVekA", names(kSumVekVekA)},
        {"library.cg sumRekke", names(kSumRekke)},
        {"library.cg halver", names(kHalver)},
        {"library.cg mulPiksel", names(kMulPiksel)},
        {"library.cg kopier", names(kKopier)},
        {"library.cg filter", names(kFilter)},
    };
    EXPECT_EQ(listed, made);
}

}  // namespace

// vevra's own options, as a user gives them: without them the program is the design's, to the
// dump byte and the console line; --fit shows the whole sheet in the first frame; --run steps
// without a key until P pauses it; --iterations changes the solve. vevra-bench, the headless
// stepper, writes the same dumps as the window after the same steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "program.h"
#include "scratch_folder.h"
#include "wait.h"

namespace {

constexpr const char* kTitle = "Simple Floating Point Texture";
constexpr const char* kRate = "Current Frames Per Second: ";
constexpr const char* kStepDone = "Skriver teksturer";
// The dump files in the order the program writes them.
const char* const kDumps[] = {"F",   "DFDX", "DFDV", "A",       "b",   "b1",      "P",  "P1",
                              "Var", "QS",   "DV",   "PosFoer", "Pos", "VelFoer", "Vel"};

using Dumps = std::map<std::string, std::string>;

Dumps readDumps(const std::filesystem::path& folder) {
    Dumps dumps;
    for (const char* name : kDumps) {
        dumps[name] = readFile((folder / (std::string(name) + ".txt")).string());
    }
    return dumps;
}

uint64_t fnv1a(const std::string& bytes, uint64_t hash = 0xcbf29ce484222325u) {
    for (const unsigned char b : bytes) {
        hash = (hash ^ b) * 0x100000001b3u;
    }
    return hash;
}

// Every dump, its name first, in the order of kDumps.
uint64_t hashOf(const Dumps& dumps) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (const char* name : kDumps) {
        hash = fnv1a(std::string(name) + ".txt\n", hash);
        hash = fnv1a(dumps.at(name), hash);
    }
    return hash;
}

// Standard output without the frame-rate lines, which depend on the machine's speed.
std::string consoleWithoutRates(const std::string& out) {
    std::string kept;
    size_t start = 0;
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        const std::string line =
            out.substr(start, end == std::string::npos ? end : end - start + 1);
        if (line.rfind(kRate, 0) != 0) {
            kept += line;
        }
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return kept;
}

// The design's program after 1 and 10 steps, pinned from the program without options of its
// own (Mesa's llvmpipe on one thread): the dumps, and standard output from the start without
// the frame-rate lines. A change of either is a change of what vevra does by default.
struct Pinned {
    int steps;
    uint64_t dumps;
    uint64_t console;
};
const Pinned kPinned[] = {
    {1, 0x2a47b4fa096919bdu, 0x1011caf608666440u},
    {10, 0xa952e1016f734f1fu, 0xad813eac5d5bed4bu},
};

// A folder for vevra with the dump folder it needs.
struct RunFolder {
    RunFolder() { std::filesystem::create_directory(folder / "ut-filer"); }
    ScratchFolder folder;
};

std::unique_ptr<Program> startVevra(const RunFolder& run, std::vector<std::string> arguments) {
    ProgramOptions options;
    options.arguments = std::move(arguments);
    auto vevra = std::make_unique<Program>(VEVRA_PROGRAM, run.folder.path().string(), options);
    EXPECT_TRUE(vevra->waitForWindow(kTitle));
    EXPECT_TRUE(vevra->waitForLines(kRate, 1, kStartSeconds)) << vevra->report();
    return vevra;
}

// Presses P until `steps` steps are done. The line of a step comes before its dump files, each
// written whole under its name, Vel.txt last: each step waits for a new Vel.txt.
void stepTo(Program& vevra, const RunFolder& run, int steps) {
    const std::filesystem::path last = run.folder.path() / "ut-filer" / "Vel.txt";
    for (int done = countLinesStartingWith(vevra.standardOutput(), kStepDone); done < steps;
         ++done) {
        std::filesystem::remove(last);
        vevra.key("p");
        ASSERT_TRUE(vevra.waitForFile(last.string(), kActSeconds)) << vevra.report();
    }
}

// The dumps of vevra-bench after `steps` steps, with these options.
Dumps benchDumps(int steps, std::vector<std::string> arguments = {}) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "dumps");
    ProgramOptions options;
    options.arguments = {"--steps", std::to_string(steps), "--dump", folder / "dumps"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    Program bench(VEVRA_BENCH_PROGRAM, folder.path().string(), options);
    EXPECT_TRUE(bench.waitForExit(0, kStartSeconds)) << bench.report();
    return readDumps(folder.path() / "dumps");
}

TEST(VevraOptions, WithoutOptionsTheDumpsAndConsoleAreTheDesignsAndTheStepperWritesTheSame) {
    RunFolder run;
    const auto vevra = startVevra(run, {});
    for (const Pinned& pinned : kPinned) {
        SCOPED_TRACE("after " + std::to_string(pinned.steps) + " steps");
        stepTo(*vevra, run, pinned.steps);
        const Dumps window = readDumps(run.folder.path() / "ut-filer");
        EXPECT_EQ(hashOf(window), pinned.dumps);
        EXPECT_EQ(fnv1a(consoleWithoutRates(vevra->standardOutput())), pinned.console)
            << vevra->report();
        const Dumps bench = benchDumps(pinned.steps);
        for (const char* name : kDumps) {
            EXPECT_EQ(bench.at(name), window.at(name)) << name << ".txt of vevra-bench";
        }
    }
}

struct IterationCase {
    const char* count;
    bool sameAsDefault;
};

void PrintTo(const IterationCase& c, std::ostream* out) {
    *out << c.count << " iterations";
}

class VevraIterations : public testing::TestWithParam<IterationCase> {};

// The 10 x 10 sheet's own count, 30, gives the same bytes. Three, or the fewest, one, leave another
// solution in DV from the second step on (the first, from rest, converges within one iteration
// to the dumps' three decimals), and so other velocities; the system stays the same.
TEST_P(VevraIterations, ChangeTheSolutionUnlessTheyAreTheDefault) {
    const IterationCase& c = GetParam();
    constexpr int kSteps = 2;
    RunFolder run;
    const auto vevra = startVevra(run, {"--iterations", c.count});
    stepTo(*vevra, run, kSteps);
    const Dumps window = readDumps(run.folder.path() / "ut-filer");
    const Dumps byDefault = benchDumps(kSteps);
    EXPECT_EQ(window.at("DV") == byDefault.at("DV"), c.sameAsDefault);
    EXPECT_EQ(window == byDefault, c.sameAsDefault);
    EXPECT_EQ(window.at("A"), byDefault.at("A"));
    EXPECT_EQ(window, benchDumps(kSteps, {"--iterations", c.count}));
    EXPECT_EQ(
        countLinesStartingWith(vevra->standardOutput(), std::string("Gitter 10 x 10, ") + c.count +
                                                            " CG-iterasjoner per steg"),
        1)
        << vevra->report();
}

INSTANTIATE_TEST_SUITE_P(Counts, VevraIterations,
                         testing::Values(IterationCase{"30", true}, IterationCase{"3", false},
                                         IterationCase{"1", false}),
                         [](const auto& info) { return std::string("Count") + info.param.count; });

// The lit points of a frame: each particle is a square of 5 x 5 white pixels on black, so the
// points are the connected groups of lit pixels.
int litPoints(const Screenshot& shot) {
    std::vector<char> seen(size_t(shot.width) * shot.height, 0);
    auto lit = [&](int x, int y) { return shot.at(x, y)[0] > 128; };
    int points = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (seen[size_t(y) * shot.width + x] || !lit(x, y)) {
                continue;
            }
            ++points;
            std::vector<std::pair<int, int>> open = {{x, y}};
            seen[size_t(y) * shot.width + x] = 1;
            while (!open.empty()) {
                const auto [px, py] = open.back();
                open.pop_back();
                const int next[4][2] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
                for (const auto& n : next) {
                    if (n[0] >= 0 && n[0] < shot.width && n[1] >= 0 && n[1] < shot.height &&
                        !seen[size_t(n[1]) * shot.width + n[0]] && lit(n[0], n[1])) {
                        seen[size_t(n[1]) * shot.width + n[0]] = 1;
                        open.push_back({n[0], n[1]});
                    }
                }
            }
        }
    }
    return points;
}

struct FitCase {
    const char* label;
    std::vector<std::string> arguments;
    int points;
};

void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.label;
}

class VevraFit : public testing::TestWithParam<FitCase> {};

// Without --fit the sheet lies nearer than the near plane and nothing shows.
TEST_P(VevraFit, FirstFrameShowsEveryParticle) {
    const FitCase& c = GetParam();
    RunFolder run;
    const auto vevra = startVevra(run, c.arguments);
    // A rate line is printed as a frame begins, before it is drawn: the first may come with
    // the first frame (on a loaded machine the first second holds no other), the second comes
    // after a whole frame has been drawn.
    ASSERT_TRUE(vevra->waitForLines(kRate, 2, kActSeconds));
    EXPECT_EQ(litPoints(vevra->screenshot()), c.points) << vevra->report();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, VevraFit,
    testing::Values(FitCase{"Design", {}, 0}, FitCase{"Fit", {"--fit"}, 100},
                    FitCase{"Grid20", {"--fit", "--grid", "20"}, 400},
                    // A tall window, whose narrower field of view is the horizontal one.
                    FitCase{"TallWindow", {"--fit", "-geometry", "200x600"}, 100}),
    [](const auto& info) { return std::string(info.param.label); });

// A run dumps only every millionth step and its last: when P pauses it and when it ends. The
// frames show the sheet falling (--fit) while it runs and standing while it is paused.
TEST(VevraRun, StepsWithoutAKeyAndPPausesAndResumesIt) {
    RunFolder run;
    const auto vevra = startVevra(run, {"--fit", "--run", "--dump-every", "1000000"});
    const Screenshot start = vevra->screenshot();
    auto movedFrom = [&](const Screenshot& before) {
        return waitUntil([&] { return vevra->screenshot().rgb != before.rgb; }, kActSeconds,
                         "the sheet to move in the window");
    };
    ASSERT_TRUE(movedFrom(start));

    vevra->key("p");
    ASSERT_TRUE(vevra->waitForLines(kStepDone, 1, kActSeconds)) << "the paused run's last step";
    // A rate line printed after the dump's frame: that frame is on the screen.
    const int rates = countLinesStartingWith(vevra->standardOutput(), kRate);
    ASSERT_TRUE(vevra->waitForLines(kRate, rates + 1, kActSeconds));
    const Screenshot paused = vevra->screenshot();
    ASSERT_TRUE(vevra->waitForLines(kRate, rates + 3, kActSeconds));
    EXPECT_EQ(vevra->screenshot().rgb, paused.rgb) << "no step while paused";

    vevra->key("p");
    ASSERT_TRUE(movedFrom(paused));
    // The window's close button ends it as Escape does, through the same end.
    vevra->requestClose();
    EXPECT_TRUE(vevra->waitForExit(0));
    EXPECT_EQ(countLinesStartingWith(vevra->standardOutput(), kStepDone), 2)
        << "the pause and the end each dump the last step\n"
        << vevra->report();
    EXPECT_EQ(vevra->standardError(), "") << "the end's dump is written whole";
}

}  // namespace

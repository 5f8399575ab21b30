// The command-line options that set how hard the step's solver works, shared by lintor and
// lintor-bench:
//
//     --sweeps N                  N filtered block-Jacobi sweeps a step
//     --tolerance R [--max-sweeps M]
//                                 sweep until the relative residual of the filtered system is
//                                 at most R, or M sweeps are done
//
// Without them a step does what it always did: SolveSettings' fixed count, nothing measured.
// With either, the residual is measured every step, so the program can show it.
#pragma once

#include <cstdio>
#include <string>

#include "lintor/physics/solve_settings.h"

// The most sweeps a step may be asked for, by --sweeps or --max-sweeps: far beyond what any
// sheet of the stability map needs (at most a few hundred), yet a bound on one step's time.
constexpr int kMostSweeps = 100000;
// The cap of --tolerance when no --max-sweeps is given.
constexpr int kDefaultMaxSweeps = 1000;

struct SolveOptions {
    SolveSettings settings;
    bool sweepsGiven = false;
    bool toleranceGiven = false;
    bool maxSweepsGiven = false;

    // True once any of the three was given.
    bool given() const { return sweepsGiven || toleranceGiven || maxSweepsGiven; }
};

enum class OptionRead { NotThisOption, Taken, Refused };

// Reads argv[k] when it is one of the three options, with its value from argv[k + 1] (k then
// moves past the value). A missing or bad value is Refused with the reason in `error`.
OptionRead readSolveOption(int argc, char** argv, int& k, SolveOptions& options,
                           std::string& error);
// Once every argument is read: refuses --sweeps beside --tolerance, and --max-sweeps without
// --tolerance; gives --tolerance its default cap, and asks for the residual when any of the
// options was given.
bool finishSolveOptions(SolveOptions& options, std::string& error);

// The help text's lines for the three options.
void printSolveOptionsHelp(FILE* out);

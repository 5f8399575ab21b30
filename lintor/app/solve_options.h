// The command-line options that set how hard the step's solver works, shared by lintor and
// lintor-bench:
//
//     --sweeps N                  N filtered block-Jacobi sweeps a step
//     --tolerance R [--max-sweeps M]
//                                 sweep until the relative residual of the filtered system is
//                                 at most R, or M sweeps are done
//     --strain-limit [B]          after each step, pull every stretch and shear spring back
//                                 within B (default 0.1) of its rest length, either side
//
// Without them a step does what it always did: SolveSettings' fixed count, nothing measured,
// no limit. With any, the residual is measured every step, so the program can show it.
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
    bool strainLimitGiven = false;

    // True once any of the four was given.
    bool given() const {
        return sweepsGiven || toleranceGiven || maxSweepsGiven || strainLimitGiven;
    }
};

enum class OptionRead { NotThisOption, Taken, Refused };

// Reads argv[k] when it is one of the four options, with its value from argv[k + 1] (k then
// moves past the value). A missing or bad value is Refused with the reason in `error`. The
// band of --strain-limit may be left out: argv[k + 1] is its band when it starts with a digit
// or a point, and another option otherwise.
OptionRead readSolveOption(int argc, char** argv, int& k, SolveOptions& options,
                           std::string& error);
// Once every argument is read: refuses --sweeps beside --tolerance, and --max-sweeps without
// --tolerance; gives --tolerance its default cap, and asks for the residual when any of the
// options was given.
bool finishSolveOptions(SolveOptions& options, std::string& error);

// The help text's lines for the four options.
void printSolveOptionsHelp(FILE* out);

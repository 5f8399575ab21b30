// The closing line of a trace, lintor-bench's and vevra-bench's alike: the run's grade
// (lintor/physics/grade.h) and the measures that decided it.
//
//     # smooth: strain 0.1024, fastest 19.91 m/s, residual 0.9583 (...; 400 steps)
//     # rough: strain 0.8785, fastest 44.59 m/s, residual 0.4599, from step 100 (...)
//     # diverged at step 112: a particle farther than 20 m from the start centre; that step:
//       fastest 850.6 m/s, farthest 21.83 m, strain 104.9; before it: strain ... (...)
//
// It starts with the grade ("# smooth: ", "# rough: ", "# diverged at step K: "), so a script
// takes the outcome from it, and it is a CSV comment, so the trace still reads as a table. One
// function writes it for both tools, so the two traces' closing lines cannot drift apart.
#pragma once

#include <string>

#include "lintor/physics/grade.h"

// The closing line of the run graded so far, without its line end: a trace may add a clause
// of its own before that (lintor-bench's, of a tolerance not reached). A string rather than a
// write to the trace, so a test reads the line whole.
std::string gradeLine(const Grader& grader);

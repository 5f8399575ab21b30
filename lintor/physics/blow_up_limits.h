// The limits past which a run of the sheet has blown up. An approximate solve that leaves too
// much of a stiff system unsolved feeds its error into the next step, and the sheet's energy
// then grows without bound: its fastest particle passes kBlowUpSpeed, or particles fly off,
// farther than kBlowUpDistance from where the sheet's centre started. The sheet that runs well
// stays far below both: with the start constants it hangs within about 8 m of its start centre
// and its fastest particle stays below 20 m/s.
//
// A header of constants alone, so that the grader (grade.h), which the tools share, takes them
// without the physics.
#pragma once

// Speed of the fastest particle beyond which the sheet has blown up, m/s.
constexpr double kBlowUpSpeed = 100.0;
// Distance from the start centre beyond which lintor's sheet has blown up, m.
constexpr double kBlowUpDistance = 20.0;

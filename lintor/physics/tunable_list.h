// The cloth's tunables, one row each: everything that lists them (the
// process-wide variables, the table kTunables, constantsFor, the keys, the
// overlay, lintor-bench's --press, --help and trace header) is expanded from
// these rows, so a new tunable is one more row here.
//
// TUNABLE is a process-wide double named `name` that starts at `start`;
// FABRIC_TUNABLE is the field `name` of the cloth `fabric`, which starts
// itself at the same value. The columns, in order:
//   name     the variable's name in the code
//   unit     SI: s, N/m, N s/m, kg
//   start    the value at start-up, in unit
//   spring   the SpringKind it is a constant of, or kNoSpring
//   constant which of that kind's SpringConstants it is
//   up, down the lower-case keys that multiply and divide it by 1.1 (kNoKey:
//            no key changes it)
//   label    its name on the overlay ("STRETCH KS" has a space)
//   format   the printf format of its value on the overlay, with the gap
//            after it
//   line     its overlay line k; tunables sharing a line are drawn in the
//            order of these rows, and the lines in the order they first
//            appear here
//
// Every includer defines both macros before including this file and
// undefines them after it; the file has no include guard for that reason.

// clang-format off
TUNABLE(       dt,         "s",     0.01,                  kNoSpring, None,      kNoKey, kNoKey, "dt",         "%1.4lf",      2)
TUNABLE(       STRETCH_KS, "N/m",   10000 / springScale,   STRETCH,   Stiffness, 'a',    's',    "STRETCH KS", "%5.2lf     ", 3)
TUNABLE(       STRETCH_KD, "N s/m", 0.0001 / springScale,  STRETCH,   Damping,   'd',    'f',    "STRETCH_KD", "%0.7lf   ",   3)
TUNABLE(       BEND_KS,    "N/m",   10 / springScale,      BEND,      Stiffness, 'g',    'h',    "BEND_KS",    "%5.2lf     ", 4)
TUNABLE(       BEND_KD,    "N s/m", 0.0001 / springScale,  BEND,      Damping,   'j',    'k',    "BEND_KD",    "%0.7lf   ",   4)
TUNABLE(       SHEAR_KS,   "N/m",   10000 / springScale,   SHEAR,     Stiffness, 'v',    'b',    "SHEAR_KS",   "%5.2lf     ", 5)
TUNABLE(       SHEAR_KD,   "N s/m", 0.0001 / springScale,  SHEAR,     Damping,   'n',    'm',    "SHEAR_KD",   "%0.7lf   ",   5)
FABRIC_TUNABLE(w,          "kg",    Fabric::kParticleMass, kNoSpring, None,      'z',    'x',    "w",          "%1.4lf\t\t",  1)
// clang-format on

// The entry of a program wrapped in GLSL's main(): main() reads the built-in
// inputs of the stage (gl_Vertex, gl_MultiTexCoord0, gl_TexCoord[0],
// gl_Color) into the entry's varying parameters, calls the entry, and writes
// its outputs to the built-in outputs (gl_Position, gl_TexCoord[0],
// gl_FrontColor, gl_FragColor). The entry itself stays an ordinary GLSL
// function whose uniform parameters have become uniforms.
//
// Here the entry's parameters are checked against what its stage offers:
// which semantics are inputs or outputs, of which types, and that the one
// output the stage needs is there.
#pragma once

#include <string>
#include <vector>

#include "vevra/cgrt/parsed_function.h"
#include "vevra/cgrt/translator.h"

namespace cgrt {

// The GLSL text of main(), to follow a #line directive of the entry; appends the entry's uniform
// parameters, in order, to `uniforms`. Throws TranslationError when the entry does not fit its
// stage.
std::string entryMain(const Function& entry, Stage stage, std::vector<UniformParam>& uniforms);

}  // namespace cgrt

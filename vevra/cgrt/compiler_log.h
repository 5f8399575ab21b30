// The GLSL compiler's log told in the terms of the program files: a message
// is located as "line N: " (or "line N of FILE: " in an included file) by the
// translation's #line directives, whichever of the common drivers' forms it
// comes in (Mesa's "0:4(12): error: ...", "ERROR: 0:4: ...",
// "0(4) : error C1035: ..."), and the GLSL spellings the translator
// introduced are turned back into the language's own: the types (`vec3` is
// `float3`), the intrinsics (`mix` is `lerp`) and the names of the file
// (without the prefix the translator gave them).
#pragma once

#include <string>
#include <vector>

namespace cgrt {

// `files` as the translation gives them: the path of each source string number.
std::string inProgramFileTerms(const std::string& log, const std::vector<std::string>& files);

}  // namespace cgrt

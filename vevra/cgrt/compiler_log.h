// The GLSL compiler's log told in the terms of the program files: a message
// is located as "line N: " (or "line N of FILE: " in an included file) by the
// translation's #line directives, and the GLSL spellings the translator
// introduced are turned back into the language's own: the types (`vec3` is
// `float3`), the intrinsics (`mix` is `lerp`) and the names of the file
// (without their `cg_` prefix).
#pragma once

#include <string>
#include <vector>

namespace cgrt {

// `files` as the translation gives them: the path of each source string number.
std::string inProgramFileTerms(const std::string& log, const std::vector<std::string>& files);

}  // namespace cgrt

// Text made one word of a shell command line, for the tests that start a command through
// popen or system: a path with a space, a quote or another character the shell acts on (the
// folder a user cloned into, say) then stays one argument.
#pragma once

#include <string>

// The text in single quotes, each single quote of it written '\''.
std::string shellWord(const std::string& text);

// The program names its input files with a backslash between folder and file; this maps such
// a stored name to the separator of the system it runs on.
#pragma once

#include <string>

std::string systemPath(const char* storedName);

#pragma once
// The "file:" URL of a Windows path, for handing a local page to a browser.

#include <string>

// "file:///C:/Program%20Files/..." : backslashes become slashes, and every
// byte outside the unreserved set (and ':' and '/') is percent-encoded, so a
// '#' or '%' in a folder name stays part of the path.
std::string fileUrlOfPath(const std::string& windowsPath);

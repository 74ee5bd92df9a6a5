#pragma once
// The one way a line about the run reaches the user: "hypercube: " and the line on standard
// error, passed first through the start-up's rule for what a message shows of what the user
// gave (values cut, control bytes shown) once it has set one.
#include <string>

namespace platform {

inline constexpr char kNoticePrefix[] = "hypercube: ";

using NoticeSink = void (*)(const std::string& line);
// The start-up's rule; nullptr puts back the plain line.
void SetNoticeSink(NoticeSink sink);

void Notice(const std::string& line);

}  // namespace platform

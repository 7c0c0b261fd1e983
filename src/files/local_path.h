#pragma once

#include <QString>
#include <string>

namespace halvernp::inline files {

// File names as the system spells them (bytes on Linux) and as text. A name
// that is not valid UTF-8 keeps its bytes through the round trip: each byte
// that is no part of a UTF-8 character stands in the text as one of the
// code units U+DC80 to U+DCFF, and turns back into that byte.
QString pathText(const std::string& path);
std::string localPath(const QString& text);

}  // namespace halvernp::inline files

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codeplug/image.h"
#include "session/assignments.h"

namespace halvernp::inline session {

// One control whose value differs between two codeplugs, placed as the window
// shows it.
struct ControlDifference {
    std::string page;     // "POCSAG Address Option", "Standard Option", "Set A" ... "Set F"
    std::string caption;  // what the window shows beside it, its group boxes first
    std::string name;     // as show --json names it
    std::string a, b;     // as assignments give it ("on", an item index, the text)
};

// A run of image bytes that no control shows and that differ between the two
// codeplugs: checksums, stamps, the patch block, the bytes the pager keeps.
struct ByteDifference {
    std::size_t first = 0;
    std::size_t last = 0;
    std::string area;  // what the bytes are
    std::vector<std::uint8_t> a, b;
};

struct Comparison {
    std::vector<ControlDifference> controls;  // in the order of the pages
    std::vector<ByteDifference> bytes;        // in address order
    bool bytesCompared = false;               // both sides were codeplug files
    bool same() const { return controls.empty() && bytes.empty(); }
};

// Compares two codeplugs given as the values of their JSON (parseCodeplugJson)
// and, where both are codeplug files, their images as the files hold them.
// Only the names both give are compared: a part of a JSON says nothing of
// the options it leaves out.
Comparison compareCodeplugs(const std::vector<Assignment>& a, const std::vector<Assignment>& b,
                            const CodeplugImage* imageA, const CodeplugImage* imageB);

// The bits of an image byte that some control shows; a difference in any
// other bit is listed apart.
std::uint8_t shownBits(std::size_t offset);

// The comparison as text: each page's title, then one line per control
// ("  CAPTION (NAME): A -> B", values as the listing shows them), then the
// bytes outside the controls. Empty when the two are the same.
std::string comparisonText(const Comparison& c);
// The same as one JSON object (see docs/codeplug-text.md).
std::string comparisonJson(const Comparison& c);

}  // namespace halvernp::inline session

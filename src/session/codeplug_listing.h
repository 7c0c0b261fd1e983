#pragma once

#include <string>
#include <vector>

namespace halvernp::inline session {

// One control of the listing of both option pages; its caption is that of
// `captionFrom` when given (the label beside it in the window), else the
// window's own wording.
struct ListingItem {
    std::string control;
    std::string captionFrom;
};

// One line of the listing: the caption of a group box (empty: none) and the
// controls shown in it, in the window's order.
struct ListingLine {
    std::string groupBox;
    std::vector<ListingItem> items;
};

struct ListingSection {
    const char* title;
    std::vector<ListingLine> lines;
};

// The controls the two page fills set, page by page and group by group, as
// `show` lists them and `diff` places them.
const std::vector<ListingSection>& codeplugListing();

// What the window shows beside a control: the label named for it, a check
// box's own caption unless it only says "ON" or "Enabled", a radio group's
// caption, otherwise the caption of its group box.
std::string captionOf(const ListingItem& item);

}  // namespace halvernp::inline session

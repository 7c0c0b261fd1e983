#pragma once

namespace halvernp::inline codeplug {
class DataProcess;
}  // namespace halvernp::inline codeplug

namespace halvernp::ui {
int ahead(const DataProcess& dp);
}  // namespace halvernp::ui

#pragma once

namespace halvernp {
int plain();
}  // namespace halvernp

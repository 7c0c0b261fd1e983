#pragma once

namespace halvernp::files {
int notInline();
}  // namespace halvernp::files

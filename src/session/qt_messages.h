#pragma once

namespace halvernp::inline session {

// Qt's own debug, info and warning messages (a seek on a sequential device,
// a font it could not find) say nothing a technician can act on: they are
// dropped rather than printed on the terminal. Critical and fatal ones
// still reach standard error.
void keepQtWarningsOffTheTerminal();

}  // namespace halvernp::inline session

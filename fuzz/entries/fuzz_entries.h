#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace halvernp::inline codeplug {
struct ControlSpec;
}  // namespace halvernp::inline codeplug

namespace halvernp::fuzz {

using Input = std::span<const std::uint8_t>;

// What each fuzz target does with one input. The fuzz targets call them from
// libFuzzer; the tests call them on the seed corpus and on every input a
// fuzzer once found a fault with. A fault shows as a crash, a sanitizer
// report or an abort of a property that must hold.

// Arbitrary bytes as a codeplug file: line ends normalised, loaded with every
// check; a file that loads is saved, and what is saved loads again and saves
// the same text.
void codeplugFile(Input input);
// Arbitrary bytes as HalvernP.ini: the port chosen is always 1-256.
void settingsFile(Input input);
// Arbitrary bytes as HalvernP.ports, and as a port typed on the command line.
void portMap(Input input);
// The input plays the pager in Read Pager: every byte the program reads is
// the next input byte, whatever it sent; time is a fake clock.
void readPager(Input input);
// The same for Program Pager on a codeplug with a valid serial number.
void programPager(Input input);
// The input as a list of settings of the option pages' controls, applied as
// halvernp-cli applies NAME=VALUE; the field being edited is committed and
// the codeplug saved, and what is saved must load.
void assignments(Input input);

// The controls the assignments target picks from, in the order its selector
// byte counts them.
const std::vector<const ControlSpec*>& assignmentControls();

struct Target {
    std::string_view name;  // also the folder of its corpus and regression inputs
    void (*run)(Input);
};
std::span<const Target> targets();

}  // namespace halvernp::fuzz

#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "codeplug/controls.h"
#include "codeplug/defaults.h"
#include "codeplug/edit_state.h"
#include "codeplug/image.h"
#include "codeplug/status.h"
#include "codeplug/userio.h"

namespace halvernp::inline codeplug {

// This program's codeplug version, stamped into every image it saves or
// programs, and compared as the number 10210 with a pager's or a file's.
inline constexpr const char* kProgramVersionText = "010210";
inline constexpr std::uint32_t kProgramVersion = 10210;

// The synthesizer values derived from bytes 0x00A, 0x00B and the band byte.
struct SynthConfig {
    int bandGroup = 0;
    int subBand = 0;
    std::int64_t ifHz = 0;
    std::int64_t spacingHz = 0;
    std::array<int, 3> multiplier{1, 1, 1};  // K for band groups 0, 1, 2
    std::int64_t crystalHz = 0;
    int injection = 0;  // 0 oscillator below the received frequency, 1 above
    int pllType = 0;    // 0-3, the item index of rgpPLLICOption
};

// The codec and rule object: the working image with the values kept beside
// it, the headless option pages, and the way to the technician. Rules and
// codecs are free functions over it, grouped by subject in their own headers.
class DataProcess {
  public:
    explicit DataProcess(UserIO& io);

    UserIO& io;
    ControlModel controls;
    StatusSurface status;

    const DefaultData& defaults;  // default image, overlay, patch images, FAT catalogue
    CodeplugImage working;
    CodeplugImage fileImage;

    // Values kept beside the working image.
    int bandGroup = 0;
    int subBand = 0;
    bool ledTickScale = false;
    std::uint8_t patchLevel = 0;
    std::uint8_t lastSeenPatchLevel = 0;
    bool outOfRangeTimerEdited = false;
    SynthConfig synth;
    std::uint32_t firmwareVersion = 0;
    std::uint32_t firmwareVersionAtRead = 0;

    // What the working image stands for, compared with a pager before it is
    // programmed.
    int bandGroupOfRecord = 0;
    int subBandOfRecord = 0;
    std::string versionTextOfRecord = kProgramVersionText;

    // The rules' error flags and the focus they ask for.
    EditState edit;

    // Page-ready flags: false while a page is filled from the image, so that
    // the guarded click handlers do not store what the fill sets.
    bool addressPageReady = false;
    bool standardPageReady = false;

    // The frequency text when the field last took the focus, or the text the
    // rule last showed; a refused entry is replaced by it.
    std::string lastFrequencyText;
    // Address steps of codes A-F applied after each programming run (0-8).
    std::array<int, 6> stepValues{};
    // Whether the Set editor's repeat field is open to edits (closed while
    // the LED flashes forever).
    bool setRepeatEnabled = true;

    int currentSet = 1;  // code 1-6 whose set the Set editor edits

    void message(const std::string& text) { io.message(text); }
};

// Builds the working image as the program does when its window is created:
// the default image, the band and LED tick scale of record, the synthesizer
// configuration and the program's version stamp.
void initialiseWorkingImage(DataProcess& dp);

}  // namespace halvernp::inline codeplug

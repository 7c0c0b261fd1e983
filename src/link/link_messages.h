#pragma once

#include <string>

// The texts the link shows the technician: the messages of Read Pager and
// Program Pager, their captions, and what is said about a serial port that
// cannot be opened.
namespace halvernp::inline link::linkmsg {

// --- Read Pager and Program Pager -------------------------------------------

inline constexpr const char* kFirmwareNotSupported =
    "ZAV not support this firmware version, please\ncontact service center for further information";
inline constexpr const char* kProtocolError =
    "*** Protocol Error ***\n\nNo line-echo detected!  Check\nhard-contact port is properly "
    "setup\nand "
    "connected.";
inline constexpr const char* kReadingFail = "Reading Fail";
inline constexpr const char* kProgrammingFail = "Programming Fail";
inline constexpr const char* kProgramingFail =
    "Programing Fail";  // the write failures' own spelling
inline constexpr const char* kLaterVersionRead =
    "This pager has been programmed with a later\nZAV version. It cannot be read by this ZAV.";
inline constexpr const char* kLaterVersionProgram =
    "This pager has been programmed with a later\nZAV version. It cannot be program by this ZAV.";
inline constexpr const char* kLaterPatchRead =
    "This pager has been programmed with a later\nPatch version. It cannot be read by this ZAV.";
inline constexpr const char* kLaterPatchProgram =
    "This pager has been programmed with a later\nPatch version. It cannot be program by this ZAV.";
inline constexpr const char* kFlexPager = "Pager ID is FLEX, ZAV is not support";
inline constexpr const char* kPagerIdError = "PAGER ID ERROR, Please Program Pager again.";
inline constexpr const char* kNotInitialised =
    "Codeplug Data Error, Please Programming Pager again";
inline constexpr const char* kEepromEmpty = "EEPROM empty";
inline constexpr const char* kFatError = "EEPROM Data Error, Please Update Codeplug.";
inline constexpr const char* kBlockChecksum = "Data Error, Please Update Pager Codeplug";
inline constexpr const char* kSerialNumberError =
    "Serail Number Error, Please Read Pager or Load Codeplug again.";
inline constexpr const char* kCodeplugRead = "Codeplug  has  been  Read!";
inline constexpr const char* kCodeplugProgrammed = "Codeplug  Programmed  Successfully!";
inline constexpr const char* kLedFlashQuestion =
    "This pager has not \"LED Flash stay on\" function. Does it continue programming?";

// The captions of the transactions' boxes.
inline constexpr const char* kErrorCaption = "Error";
inline constexpr const char* kWarningCaption = "Warning";
inline constexpr const char* kInformationCaption = "Information";

// --- the serial port ------------------------------------------------------------
// The port is named as the technician knows it ("COM3"); the device is what
// the name stands for on this computer ("/dev/ttyUSB0").

// The port is held by another program: "COM3" is used by another
// application now!
std::string portBusy(const std::string& displayName);
// The device is no serial port: "COM3" (/dev/tty3) is not a serial device:
// it is a directory. whatItIs may be empty; the device is left out where it
// is the port's name.
std::string notSerialDevice(const std::string& displayName, const std::string& devicePath,
                            const std::string& whatItIs);
// What a device that opens but is no terminal is.
inline constexpr const char* kNotASerialPort = "a device that is not a serial port";

// The hints after the port-busy message: the group that may open the device,
std::string noPermission(const std::string& devicePath, const std::string& group);
// a COM port Windows does not have,
std::string noSuchComPort(const std::string& displayName);
// a device that is not there, named by itself or standing for a port,
std::string noSuchDevice(const std::string& devicePath);
std::string noDeviceForPort(const std::string& devicePath, const std::string& displayName);
// and what the system said.
std::string notOpened(const std::string& devicePath, const std::string& detail);

}  // namespace halvernp::inline link::linkmsg

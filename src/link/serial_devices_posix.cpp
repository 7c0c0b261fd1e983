/*
 * Lists the serial ports Qt reports, copying each port's name, system location, description and
 * manufacturer into a SerialDevice, in Qt's order.
 */
#include <QSerialPortInfo>

#include "link/settings_file.h"

namespace halvernp::inline link {

std::vector<SerialDevice> presentSerialDevices() {
    std::vector<SerialDevice> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices.push_back({info.portName().toStdString(), info.systemLocation().toStdString(),
                           info.description().toStdString(), info.manufacturer().toStdString()});
    return devices;
}

}  // namespace halvernp::inline link

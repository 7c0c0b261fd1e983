#include <QSerialPortInfo>
#include <QStandardPaths>

#include "link/settings_file.h"

namespace halvernp {

std::string userConfigDirectory() {
    // Named here rather than taken from the application's name, so that the
    // window and the command line (another application by name) share one
    // HalvernP.ini and one HalvernP.ports.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return {};
    return (config + "/halvernp").toStdString();
}

std::vector<SerialDevice> presentSerialDevices() {
    std::vector<SerialDevice> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        devices.push_back({info.portName().toStdString(), info.systemLocation().toStdString(),
                           info.description().toStdString(), info.manufacturer().toStdString()});
    return devices;
}

}  // namespace halvernp

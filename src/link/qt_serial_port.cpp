#include "link/qt_serial_port.h"

#include <optional>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPort>

namespace halvernp::inline link {

namespace {

std::optional<QSerialPort::DataBits> dataBitsFor(std::uint8_t bits) {
    switch (bits) {
        case 5:
            return QSerialPort::Data5;
        case 6:
            return QSerialPort::Data6;
        case 7:
            return QSerialPort::Data7;
        case 8:
            return QSerialPort::Data8;
        default:
            return std::nullopt;
    }
}

QSerialPort::Parity parityFor(Parity parity) {
    switch (parity) {
        case Parity::Odd:
            return QSerialPort::OddParity;
        case Parity::Even:
            return QSerialPort::EvenParity;
        case Parity::Mark:
            return QSerialPort::MarkParity;
        case Parity::Space:
            return QSerialPort::SpaceParity;
        case Parity::None:
            break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits stopBitsFor(StopBits stopBits) {
    switch (stopBits) {
        case StopBits::OneAndHalf:
            return QSerialPort::OneAndHalfStop;
        case StopBits::Two:
            return QSerialPort::TwoStop;
        case StopBits::One:
            break;
    }
    return QSerialPort::OneStop;
}

// QSerialPort reports a device held by someone else and a device this user
// may not open alike; the file's own permissions tell them apart.
OpenResult openFailure(const QSerialPort& port, const std::string& devicePath) {
    switch (port.error()) {
        case QSerialPort::DeviceNotFoundError:
            return {OpenError::NotFound, {}};
        case QSerialPort::PermissionError: {
            const QFileInfo file(QString::fromStdString(devicePath));
            if (file.exists() && !(file.isReadable() && file.isWritable()))
                return {OpenError::NoPermission, file.group().toStdString()};
            return {OpenError::Busy, {}};
        }
        case QSerialPort::OpenError:
            return {OpenError::Busy, {}};
        default:
            return {OpenError::Other, port.errorString().toStdString()};
    }
}

}  // namespace

QtSerialBytePort::QtSerialBytePort(std::uint32_t byteWaitMs)
    : port_(std::make_unique<QSerialPort>()), byteWaitMs_(byteWaitMs) {}

QtSerialBytePort::~QtSerialBytePort() = default;

OpenResult QtSerialBytePort::open(const std::string& devicePath, const LineSettings& settings) {
    closeDevice();
    port_->clearError();
    if (OpenResult claimed = claim_.claim(devicePath); !claimed.ok())
        return claimed;
    // Opened by the device's own name, so that the lock file QSerialPort
    // keeps is named by the device too.
    port_->setPortName(QString::fromStdString(claim_.device()));
    if (!port_->open(QIODevice::ReadWrite)) {
        OpenResult failure = openFailure(*port_, devicePath);
        port_->clearError();
        claim_.release();
        return failure;
    }

    const auto dataBits = dataBitsFor(settings.dataBits);
    const bool applied = dataBits && port_->setBaudRate(static_cast<qint32>(settings.baud)) &&
                         port_->setDataBits(*dataBits) &&
                         port_->setParity(parityFor(settings.parity)) &&
                         port_->setStopBits(stopBitsFor(settings.stopBits));
    if (!applied) {
        OpenResult rejected{OpenError::SettingsRejected, port_->errorString().toStdString()};
        port_->clearError();
        return rejected;
    }

    // DTR and RTS power the cable's level shifter. A pseudo-terminal has no
    // modem lines and answers "Inappropriate ioctl for device"; that is no
    // reason to refuse it.
    for (auto assertLine : {&QSerialPort::setDataTerminalReady, &QSerialPort::setRequestToSend}) {
        const bool asserted = (port_.get()->*assertLine)(true);
        if (!asserted && port_->error() != QSerialPort::UnsupportedOperationError) {
            OpenResult rejected{OpenError::SettingsRejected, port_->errorString().toStdString()};
            port_->clearError();
            return rejected;
        }
        port_->clearError();
    }
    return {};
}

bool QtSerialBytePort::close() {
    if (!port_->isOpen())
        return false;
    closeDevice();
    return true;
}

void QtSerialBytePort::closeDevice() {
    if (port_->isOpen())
        port_->close();
    claim_.release();
}

bool QtSerialBytePort::isOpen() const {
    return port_->isOpen();
}

void QtSerialBytePort::closeOnFatalError() {
    const QSerialPort::SerialPortError error = port_->error();
    port_->clearError();
    // A device that went away answers every wait at once with end of file;
    // QSerialPort names that a read error or a resource error depending on
    // what errno happened to hold. Either way nothing more will come.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
        error == QSerialPort::WriteError)
        closeDevice();
}

bool QtSerialBytePort::writeByte(std::uint8_t byte) {
    if (!port_->isOpen())
        return false;
    const char c = static_cast<char>(byte);
    if (port_->write(&c, 1) != 1) {
        closeOnFatalError();
        return false;
    }
    const QDeadlineTimer deadline(static_cast<qint64>(byteWaitMs_));
    while (port_->bytesToWrite() > 0) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !port_->waitForBytesWritten(static_cast<int>(left))) {
            // A byte that did not leave in time is not sent later.
            if (port_->isOpen())
                port_->clear(QSerialPort::Output);
            closeOnFatalError();
            return false;
        }
    }
    return true;
}

bool QtSerialBytePort::readByte(std::uint8_t& byte) {
    if (!port_->isOpen())
        return false;
    const QDeadlineTimer deadline(static_cast<qint64>(byteWaitMs_));
    while (port_->bytesAvailable() < 1) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        if (!port_->waitForReadyRead(static_cast<int>(left))) {
            closeOnFatalError();
            return false;
        }
    }
    char c = 0;
    if (port_->read(&c, 1) != 1)
        return false;
    byte = static_cast<std::uint8_t>(c);
    return true;
}

bool QtSerialBytePort::purge() {
    if (!port_->isOpen())
        return false;
    const bool cleared = port_->clear(QSerialPort::AllDirections);
    port_->clearError();
    return cleared;
}

}  // namespace halvernp::inline link

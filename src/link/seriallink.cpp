#include "link/seriallink.h"

#include <QSerialPort>

// Placeholder until the link is built: the port never opens.
SerialLink::SerialLink(QObject *parent) : QObject(parent), m_port(new QSerialPort(this))
{
    m_pump.setSingleShot(true);
}

SerialLink::~SerialLink() = default;

void SerialLink::setCommPort(const QString &, const QString &) {}
QString SerialLink::portPath() const { return m_path; }
int SerialLink::baudRate() const { return m_baud; }
bool SerialLink::open(OpenError *error, QString *)
{
    if (error)
        *error = OpenError::Other;
    return false;
}
void SerialLink::close() {}
bool SerialLink::isOpen() const { return false; }
bool SerialLink::write(const QByteArray &) { return false; }
bool SerialLink::sendBinary(const QByteArray &)
{
    emit connectDialogRequested();
    return false;
}
bool SerialLink::sendText(const QByteArray &) { return false; }
QByteArray SerialLink::readPending() { return {}; }
void SerialLink::onReadyRead() {}
void SerialLink::onPumpTimeout() {}

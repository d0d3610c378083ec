#pragma once

#include <QString>

class Tool;

// The status-bar notice of a port lost while open, naming it.
QString lostPortNotice(const QString &portText);

// A port lost while open (an adapter pulled): the link has already closed it as
// "关闭串口" does. Tells so at once, naming the port, and stops there every transfer that
// waits for the unit (the handshake, the read-all steps, channel, device and settings
// transfers, the DI and DO reads), so that none of them later blames the unit for the
// silence. Everything else stays as "关闭串口" leaves it.
void WireLostPort(Tool &tool);

#pragma once

#include <QByteArray>

// ClearAllFrame: 68 8B 00 02 00 00 and its CRC, low byte first. The unit clears every
// extension device and channel setting; its reply is not handled.
QByteArray ClearAllFrame();

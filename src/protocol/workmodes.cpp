/*
 * Maps each preset to its fixed command bytes; the factory reset holds no bytes of its own and
 * reuses the Dtu83xx command.
 */
#include "protocol/workmodes.h"

QByteArray workModeCommand(WorkMode mode) {
    switch (mode) {
    case WorkMode::Dtu83xx:
        return QByteArrayLiteral("QZ+LOAD");
    case WorkMode::Dtu61xx:
        return QByteArrayLiteral("QZ+LOAD=1");
    case WorkMode::Dtu61rm:
        return QByteArrayLiteral("QZ+LOAD=2");
    case WorkMode::Dtu64xx:
        return QByteArrayLiteral("QZ+LOAD=3");
    case WorkMode::Dtu92xx:
        return QByteArrayLiteral("QZ+LOAD=4");
    }
    // Reached only by a value cast from outside the enumerators; the result is then empty.
    return {};
}

QByteArray factoryResetCommand() {
    return workModeCommand(WorkMode::Dtu83xx);
}

QString factoryResetQuestion() {
    return QStringLiteral("此操作将清除所有设置，恢复出厂默认状态，要继续吗？");
}

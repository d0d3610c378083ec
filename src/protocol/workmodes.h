#pragma once

#include <QByteArray>
#include <QString>

// Operating-mode presets of the unit and the factory reset. Each sends one fixed text
// command; nothing is read back.
enum class WorkMode { Dtu83xx, Dtu61xx, Dtu61rm, Dtu64xx, Dtu92xx };

// The text command of a preset ("QZ+LOAD", "QZ+LOAD=1" ...), ANSI bytes, no line end.
QByteArray workModeCommand(WorkMode mode);

// The factory reset sends the factory-default preset's command, after this question.
QByteArray factoryResetCommand();
QString factoryResetQuestion();

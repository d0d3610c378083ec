#pragma once

#include "app/tool.h"
#include "common/gridmodel.h"
#include "link/connectdialog.h"
#include "mainwin/mainwindow.h"
#include "mainwin/statusnotice.h"
#include "msgrecorder.h"
#include "simlink.h"
#include "simunit.h"

#include <QComboBox>
#include <QTemporaryDir>

#include <cstdint>

// How the tool on a simulated unit is set up.
struct ToolOnUnitSetup {
    QString programDir{}; // empty: the test's own folder
    // The unit holds polling settings without devices, an empty phone table and an
    // information text, so that a read-all runs to its end. Off: the unit holds nothing.
    bool unitRecords = true;
    // Message boxes answered "确定" (Ok); off: recorded and answered as without a recorder.
    bool boxesAnsweredOk = true;
};

// A program folder of the test's own, made before the tool: the first base of a rig
// that derives from ToolOnUnit in it.
struct TempProgramDir {
    QTemporaryDir dir;
};

// The whole tool on a simulated unit: message boxes recorded and answered, the unit made
// before the tool, and by default holding what a read-all needs to run to its end. The
// recorder outlives the tool, the unit outlives the tool's link.
struct ToolOnUnit {
    static constexpr std::uint8_t kAcqSet = 7;
    static constexpr std::uint8_t kExDev = 6;
    static constexpr std::uint8_t kPhoneTab = 0x10;
    static inline const QString kEnd = QStringLiteral("结束");

    MsgRecorder boxes;
    SimUnit unit;
    Tool tool;
    MainWindow &w = tool.window();
    int dialogs = 0;    // connect dialogs asked for, once countConnectDialogs() is called
    QByteArray written; // what writtenNow() has taken from the link so far

    explicit ToolOnUnit(const QString &programDir = QString())
        : ToolOnUnit(ToolOnUnitSetup{programDir}) {}
    explicit ToolOnUnit(const ToolOnUnitSetup &setup)
        : boxes(setup.boxesAnsweredOk ? MsgRecorder() : MsgRecorder(MsgRecorder::PassOn{})),
          tool(setup.programDir) {
        if (!setup.unitRecords)
            return;
        // Polling settings: no devices listed, period 1, time-out 5, resend 0.
        unit.setRecord(kAcqSet, 0, QByteArray::fromHex("000001050000000A00000000"));
        unit.setRecord(kPhoneTab, 0, QByteArray(162, '\0'));
        unit.setTextReply("QZ+LIST", "QZ_LIST\r\nOK\r\n");
    }

    // The window's connect dialog is counted instead of shown.
    void countConnectDialogs() {
        w.hooks().showConnectDialog = [this](QWidget *) { ++dialogs; };
    }
    // Everything the tool has written so far.
    QByteArray writtenNow() {
        written += w.link().takeWritten();
        return written;
    }

    // Channel records 0..n-1 of a kind (sub-code, record length), each telling its
    // channel by its first byte.
    void storeChannels(std::uint8_t sub, int length, int n) {
        for (int i = 0; i < n; ++i) {
            QByteArray record(length, '\0');
            record[0] = char(i + 1);
            unit.setRecord(sub, std::uint8_t(i), record);
        }
    }
    // Device records of slots 0..n-1.
    void storeDevices(int n) {
        for (int i = 0; i < n; ++i) {
            QByteArray record(104, '\0');
            record[0] = char(i + 1);
            unit.setRecord(kExDev, std::uint8_t(i), record);
        }
    }

    ConnectDialog *dialog() { return tool.connectDialogs().dialog(); }
    // The start-up, then "连接" in the connect dialog on the unit's path.
    bool connect() {
        if (!w.isLoaded())
            tool.start();
        return connectTo(unit);
    }
    bool connectTo(const SimUnit &other) {
        if (!other.isValid() || !dialog())
            return false;
        dialog()->combo1()->setEditText(other.slavePath());
        dialog()->command1Click(0); // "连接"
        return w.link().isOpen();
    }
    // The port opened on the unit without the handshake.
    bool open() { return openOnUnit(w.link(), unit); }

    QString notice() const { return w.notice()->text(); }
    int rows(ChannelKind k) const { return w.tables().channel[k]->rows(); }
    // Requests the unit received with this frame code and sub-code.
    QList<QByteArray> requestsWith(std::uint8_t code, std::uint8_t sub) const {
        QList<QByteArray> found;
        for (const QByteArray &r : unit.requests())
            if (r.size() > 4 && std::uint8_t(r[0]) == 0x68 && std::uint8_t(r[1]) == code &&
                std::uint8_t(r[4]) == sub)
                found << r;
        return found;
    }
};

#pragma once

#include <QObject>
#include <QString>

// State of the running connect-time sequence, shared by the connect dialog, the
// dispatcher and the read-all sequence.
class LinkState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // 1 from "连接" until the read-all sequence asks for the information text; a
    // handshake answer starts the read-all sequence only while it is 1.
    int readAllMode() const { return m_readAllMode; }
    void setReadAllMode(int mode) { m_readAllMode = mode; }

    // Progress of the running sequence; ProgressPos <= 0 also means the handshake is
    // not answered yet. Signed 16-bit values in the original.
    int progressPos() const { return m_progressPos; }
    int progressTotal() const { return m_progressTotal; }
    QString progressText() const { return m_progressText; }
    void setProgressPos(int pos) {
        m_progressPos = static_cast<qint16>(pos);
        emit progressChanged();
    }
    void setProgressTotal(int total) {
        m_progressTotal = static_cast<qint16>(total);
        emit progressChanged();
    }
    void setProgressText(const QString &text) {
        m_progressText = text;
        emit progressChanged();
    }

    // A read-all sequence that halted: what did not complete ("扩展设备 DEV2 无应答")
    // and how to carry on. Shown by the connect dialog until the next operation starts.
    bool halted() const { return !m_haltWhat.isEmpty(); }
    QString haltWhat() const { return m_haltWhat; }
    QString haltHint() const { return m_haltHint; }
    void setHalt(const QString &what, const QString &hint) {
        m_haltWhat = what;
        m_haltHint = hint;
        emit progressChanged();
    }
    void clearHalt() {
        if (!halted())
            return;
        m_haltWhat.clear();
        m_haltHint.clear();
        emit progressChanged();
    }

signals:
    void progressChanged();

private:
    int m_readAllMode = 0;
    int m_progressPos = 0;
    int m_progressTotal = 0;
    QString m_progressText;
    QString m_haltWhat;
    QString m_haltHint;
};

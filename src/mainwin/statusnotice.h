#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;

// The one notice of the main window: an operation that ended early says so in the
// status bar, and the text stays there until the next operation starts or another
// notice takes its place. It lives in a label of its own, so the menus' status tips
// that pass over the bar do not wipe it.
class StatusNotice : public QObject {
    Q_OBJECT
public:
    explicit StatusNotice(QStatusBar *bar, QObject *parent = nullptr);

    QString text() const { return m_text; }
    // Shows text in place of the last notice.
    void show(const QString &text);
    // A read, a write or a connection starts: the last notice goes.
    void operationStarted();

signals:
    void changed(const QString &text);

private:
    QLabel *m_label;
    QString m_text;
};

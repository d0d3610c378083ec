// screenshots: renders pages of the tool into PNG files, for a look by eye (a missing
// Chinese font shows only there).
//   screenshots DIR
// Writes DIR/iotestpage.png (the I/O test page with inputs, outputs, a switch awaiting
// its echo and a pulse countdown), DIR/phonepage.png (the phone page with five numbers)
// and DIR/phonepicker.png (the recipient picker with twenty). Offscreen unless a
// platform is set; no unit and no port are needed. Exit status 0 when all were saved.

#include "common/msgbox.h"
#include "common/tables.h"
#include "mainwin/channeleditlogic.h"
#include "mainwin/iotestpage.h"
#include "mainwin/mainwindow.h"
#include "mainwin/phonepage.h"
#include "mainwin/phonepicker.h"
#include "app/tool.h"
#include "protocol/digitallabels.h"
#include "protocol/iotest.h"
#include "protocol/phonetable.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

using Bank = DigitalLabels::Bank;

constexpr int kSettleMs = 10000; // a page that has not drawn by then is reported

QString number(int k) {
    return QStringLiteral("1390000%1").arg(k, 4, 10, QChar('0'));
}

// Runs the event loop until cond() holds or the time is up.
bool waitUntil(const std::function<bool()> &cond, int ms) {
    QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

bool save(QWidget *w, const QDir &dir, const QString &name) {
    const QString path = dir.filePath(name);
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool ioTestPage(const QDir &dir) {
    QTemporaryDir programDir;
    Tool tool(programDir.path());
    tool.window().hooks().showConnectDialog = [](QWidget *) {};
    DigitalLabels &m = tool.labels();
    for (int i = 0; i < 12; ++i)
        m.setState(Bank::DI, i, i % 3 == 0);
    m.setState(Bank::DO, 0, true);
    m.setState(Bank::DO, 1, false);
    m.setLook(Bank::DO, 2, "1", IoTest::pendingOnColor());
    m.setEnabled(Bank::DO, 2, false);
    m.setLook(Bank::DO, 3, "7", QColor(0, 255, 0));
    IoTestPage *p = tool.window().ioTestPage();
    p->ioTest()->cmdDIReadClick(); // "停止" on the read button
    // On its own, at its own size; back to the window afterwards, which deletes it.
    QWidget *owner = p->parentWidget();
    p->setParent(nullptr);
    p->show();
    QCoreApplication::processEvents();
    const bool saved = save(p, dir, QStringLiteral("iotestpage.png"));
    p->hide();
    p->setParent(owner);
    return saved;
}

bool phonePage(const QDir &dir) {
    Tables tables;
    PhonePage page(tables);
    page.resize(page.sizeHint().expandedTo(QSize(640, 600)));
    for (int k = 1; k <= 5; ++k)
        page.commands()->addPhone(number(k));
    page.show();
    QCoreApplication::processEvents();
    return save(&page, dir, QStringLiteral("phonepage.png"));
}

bool phonePicker(const QDir &dir) {
    Tables tables;
    QWidget mainWindow;
    PhonePicker picker(tables, &mainWindow);
    tables.phone->setRows(1);
    for (int k = 1; k <= 20; ++k)
        tables.phone->addRow({"", QString::number(k), number(k)});
    GridModel &di = *tables.channel[KindDI];
    di.addRow({"", "CH1"});
    di.setRow(1);
    di.setText(1, ChannelEditLogic::recipientColumn(KindDI), QStringLiteral("5"));
    picker.openPhonePicker(KindDI);
    PhoneSelDialog *d = picker.dialog();
    if (!d || !waitUntil([d] { return !d->timer1()->isActive(); }, kSettleMs)) {
        std::fprintf(stderr, "screenshots: the picker did not fill its boxes\n");
        return false;
    }
    return save(d, dir, QStringLiteral("phonepicker.png"));
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: screenshots DIR\n");
        return 2;
    }
    const QDir dir(args.at(1));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "screenshots: cannot make %s\n", qPrintable(dir.path()));
        return 1;
    }
    // A box shown while rendering is answered at once and reported.
    setMessageHandler([](const MsgRequest &r) {
        std::fprintf(stderr, "screenshots: box %s: %s\n", qPrintable(r.title), qPrintable(r.text));
        return MsgResult::Ok;
    });
    bool ok = ioTestPage(dir);
    ok = phonePage(dir) && ok;
    ok = phonePicker(dir) && ok;
    return ok ? 0 : 1;
}

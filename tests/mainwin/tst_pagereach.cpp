#include "app/tool.h"
#include "mainwin/channelpage.h"
#include "mainwin/devicepage.h"
#include "mainwin/mainwindow.h"
#include "mainwin/pagescroll.h"
#include "mainwin/phonepage.h"
#include "mainwin/settingspage.h"
#include "common/twips.h"
#include "msgrecorder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace {

// The screens, in logical pixels, that the offscreen platform is given (side by side).
struct ScreenSpec {
    const char *name;
    int width;
    int height;
};
constexpr ScreenSpec kScreens[] = {
    {"1366x768 at 150 %", 911, 512},    {"1600x1000 at 150 %", 1067, 667},
    {"1920x1080 at 150 %", 1280, 720},  {"1600x1000 at 100 %", 1600, 1000},
    {"1920x1080 at 100 %", 1920, 1080},
};

QScreen *screenNamed(const QString &name) {
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}

// The pages of the window: the tab that shows them and, for the channel tab, the kind.
struct PageSpec {
    const char *name;
    int tab;
    int kind;
};
constexpr PageSpec kPages[] = {
    {"device", 0, -1}, {"DI", 1, KindDI},   {"AI", 1, KindAI}, {"DO", 1, KindDO},
    {"AO", 1, KindAO}, {"settings", 2, -1}, {"phone", 3, -1},
};

// The started tool on one screen, without its connect dialog.
struct Shown {
    MsgRecorder boxes;
    QTemporaryDir dir;
    Tool tool{dir.path()};
    MainWindow &w = tool.window();

    explicit Shown(const QString &screen) {
        w.setScreen(screenNamed(screen));
        w.hooks().showConnectDialog = [](QWidget *) {};
        tool.start();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&w); }
    // Shows a page as the user does: its tab and, for the channel tab, the kind.
    QWidget *showPage(int tab, int kind) {
        w.selectTab(tab);
        if (kind >= 0)
            w.showChannelKind(kind);
        QWidget *pages[] = {w.devicePage(), w.frame2(), w.settingsPage(), w.phonePage()};
        return pages[tab];
    }
};

bool isControl(const QWidget *w) {
    if (const auto *bar = qobject_cast<const QScrollBar *>(w)) {
        // The bars of scroll areas and views belong to them; a free-standing one counts.
        for (const QWidget *p = bar->parentWidget(); p; p = p->parentWidget()) {
            const auto *area = qobject_cast<const QAbstractScrollArea *>(p);
            if (area && (area->verticalScrollBar() == bar || area->horizontalScrollBar() == bar))
                return false;
        }
        return true;
    }
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractItemView *>(w);
}

// What a user reads or works on a page: every shown label, button, box, list, text or
// item view and free-standing bar, as a whole (not the parts inside it).
QList<QWidget *> controlsOf(QWidget *page) {
    QList<QWidget *> out;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isVisible() || !isControl(w))
            continue;
        bool part = false;
        for (QWidget *p = w->parentWidget(); p && p != page && !part; p = p->parentWidget())
            part = isControl(p);
        if (!part)
            out << w;
    }
    return out;
}

// The part of a control that must show: a label's text, any other control whole.
QRect partToShow(const QWidget *control) {
    const auto *label = qobject_cast<const QLabel *>(control);
    if (!label || label->text().isEmpty())
        return control->rect();
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect box = label->contentsRect();
    return label->fontMetrics().boundingRect(box, flags, label->text()) & box;
}

// Corners (one pixel in) and centre of the part to show.
QList<QPoint> samplePoints(const QWidget *control) {
    const QRect r = partToShow(control).adjusted(1, 1, -1, -1);
    return {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), r.center()};
}

// Whether the control is what the window shows at a point of it (the topmost widget
// there is the control or a part of it).
bool showsAt(QWidget *control, const QPoint &p) {
    QWidget *window = control->window();
    QWidget *hit = window->childAt(control->mapTo(window, p));
    return hit && (hit == control || control->isAncestorOf(hit));
}

QString describe(const QWidget *w, const QPoint &p) {
    QString text;
    if (const auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    else if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    return QStringLiteral("%1 %2 \"%3\" (at %4,%5)")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text)
        .arg(p.x())
        .arg(p.y());
}

// Whether every part of a control can be brought into view: for each sample point, every
// scroll area the control lies in scrolls to it first. Empty, or the first point that
// stays hidden.
QString unreachable(QWidget *control) {
    for (const QPoint &p : samplePoints(control)) {
        for (QWidget *a = control->parentWidget(); a; a = a->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(a);
            if (area && area->widget() && area->widget()->isAncestorOf(control)) {
                const QPoint at = control->mapTo(area->widget(), p);
                area->ensureVisible(at.x(), at.y(), 1, 1);
            }
        }
        if (!showsAt(control, p))
            return describe(control, p);
    }
    return QString();
}

} // namespace

// On every screen, from 1366 x 768 at 150 % up, each page shows every control, where
// needed after scrolling to it, and keeps its design places where it has the room.
class TestPageReach : public QObject {
    Q_OBJECT
private slots:
    void everyControlCanBeReached_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("kind");
        for (const ScreenSpec &s : kScreens) {
            if (s.width < 1600) // the screens at 150 %; at 100 % every page has its room
                for (const PageSpec &p : kPages)
                    QTest::addRow("%s, %s", p.name, s.name) << s.name << p.tab << p.kind;
        }
    }
    void everyControlCanBeReached() {
        QFETCH(QString, screen);
        QFETCH(int, tab);
        QFETCH(int, kind);
        Shown s(screen);
        QWidget *page = s.showPage(tab, kind);
        QVERIFY(s.exposed());
        // The window takes the screen and no more.
        QVERIFY(s.w.screen()->availableGeometry().contains(s.w.frameGeometry()));
        const QList<QWidget *> controls = controlsOf(page);
        QVERIFY(controls.size() > 5);
        QStringList out;
        for (QWidget *c : controls) {
            const QString hidden = unreachable(c);
            if (!hidden.isEmpty())
                out << hidden;
        }
        QVERIFY2(out.isEmpty(), qPrintable(QStringLiteral("%1 of %2 controls stay hidden:\n%3")
                                               .arg(out.size())
                                               .arg(controls.size())
                                               .arg(out.join(QStringLiteral("\n")))));
    }

    // The keyboard alone reaches every control of the page: each control Tab moves to
    // shows whole (one that takes over half the client area, at its focus point).
    void tabBringsEachControlIntoView_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("kind");
        for (const PageSpec &p : kPages)
            QTest::addRow("%s", p.name) << p.tab << p.kind;
    }
    void tabBringsEachControlIntoView() {
        QFETCH(int, tab);
        QFETCH(int, kind);
        Shown s(QString::fromLatin1(kScreens[0].name));
        QWidget *page = s.showPage(tab, kind);
        s.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.w));
        QWidget *first = nullptr;
        for (QWidget *c : controlsOf(page)) {
            if (c->focusPolicy() & Qt::TabFocus && c->isEnabled()) {
                first = c;
                break;
            }
        }
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QSet<QWidget *> visited;
        QStringList hidden;
        for (QWidget *f = first; f && !visited.contains(f);) {
            visited << f;
            if (page->isAncestorOf(f)) {
                QList<QPoint> points = samplePoints(f);
                const QSize room = s.w.centralWidget()->size();
                if (f->width() > room.width() / 2 || f->height() > room.height() / 2)
                    points = {f->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()};
                for (const QPoint &p : points) {
                    if (!showsAt(f, p)) {
                        hidden << describe(f, p);
                        break;
                    }
                }
            }
            QTest::keyClick(f, Qt::Key_Tab);
            f = QApplication::focusWidget();
        }
        QVERIFY(visited.size() > 3);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QStringLiteral("\n"))));
    }

    // The wheel over a list scrolls a page that scrolls and leaves the list's entry (and
    // the row it writes) as it was; with room the list takes it as before.
    void wheelOverAListScrollsThePage_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("1366x768 at 150 %") << "1366x768 at 150 %" << true;
        QTest::newRow("1920x1080 at 100 %") << "1920x1080 at 100 %" << false;
    }
    void wheelOverAListScrollsThePage() {
        QFETCH(QString, screen);
        QFETCH(bool, scrolls);
        Shown s(screen);
        s.showPage(1, KindAI);
        QVERIFY(s.exposed());
        ChannelPage *page = s.w.channelPage(KindAI);
        QComboBox *list = page->typeList();
        QScrollBar *bar = page->editorScroll()->verticalScrollBar();
        QCOMPARE(bar->isVisible(), scrolls);
        const int entry = list->currentIndex();
        QSignalSpy chosen(list, &QComboBox::activated);
        // A wheel gives the list the focus before the list sees it (it takes wheel focus).
        s.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.w));
        list->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(list->hasFocus());
        const QPointF at = list->rect().center();
        QWheelEvent down(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &down);
        if (scrolls) {
            QCOMPARE(list->currentIndex(), entry);
            QCOMPARE(chosen.size(), 0);
            QVERIFY(bar->value() > 0);
        } else {
            QCOMPARE(list->currentIndex(), entry + 1);
        }
    }

    // Where the page has the room for its design, the controls stay at their design
    // places (twips, in the page) and no scroll bar shows.
    void designPlacesHoldWithRoom_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("settingsFit");
        QTest::newRow("1600x1000 at 150 %") << "1600x1000 at 150 %" << false;
        QTest::newRow("1920x1080 at 150 %") << "1920x1080 at 150 %" << true;
        QTest::newRow("1600x1000 at 100 %") << "1600x1000 at 100 %" << true;
        QTest::newRow("1920x1080 at 100 %") << "1920x1080 at 100 %" << true;
    }
    void designPlacesHoldWithRoom() {
        QFETCH(QString, screen);
        QFETCH(bool, settingsFit);
        struct Place {
            int tab;
            int kind;
            const char *name;
            QPoint twips; // top left, in the page's frame
        };
        const Place places[] = {
            {1, KindAI, "ComboChSn_1", {2880, 280}},
            {1, KindAI, "TextAinLvBo", {2880, 700}},
            {1, KindAI, "TextAinDiBJstring", {2880, 6580}},
            {1, KindAI, "ComboBJPhone_1", {2880, 7260}},
            {1, KindDI, "CheckDoLink_7", {1260 + 7 * 420, 4860}},
            {2, -1, "CmdDTUWrite_5", {4330, 6160 + 2300 - 30}},
            {2, -1, "CmdAIRead", {6420 + 6300, 2700 + 300}},
            {2, -1, "MSGridAO", {6420 + 120, 2700 + 3400}},
            {2, -1, "CmdAOchgSet", {6420 + 6300, 2700 + 3400 + 4 * 460}},
            {3, -1, "GridPhoneTab", {120, 330}},
            {3, -1, "CmdClearPhoneTab", {4560, 1020 + 4 * 600}},
        };
        Shown s(screen);
        QVERIFY(s.exposed());
        for (const Place &p : places) {
            QWidget *page = s.showPage(p.tab, p.kind);
            QWidget *frame = p.kind >= 0 ? s.w.channelPage(p.kind) : page;
            auto *c = frame->findChild<QWidget *>(QString::fromLatin1(p.name));
            QVERIFY2(c, p.name);
            QCOMPARE(c->mapTo(frame, QPoint(0, 0)), twipsToPx(QRect(p.twips, QSize())).topLeft());
            if (p.tab == 2 && !settingsFit)
                continue;
            for (const QScrollArea *area : page->findChildren<QScrollArea *>()) {
                if (!area->isVisible())
                    continue;
                QVERIFY2(!area->verticalScrollBar()->isVisible(), p.name);
                QVERIFY2(!area->horizontalScrollBar()->isVisible(), p.name);
            }
        }
    }
};

int main(int argc, char **argv) {
    // The screens side by side, set before the application starts.
    QTemporaryDir dir;
    const QString config = dir.filePath("screens.json");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    QByteArray screens;
    int x = 0;
    for (const ScreenSpec &s : kScreens) {
        if (!screens.isEmpty())
            screens += ",";
        screens += QStringLiteral(R"({"name": "%1", "x": %2, "y": 0, "width": %3, "height": %4,
                                      "logicalDpi": 96})")
                       .arg(QString::fromLatin1(s.name))
                       .arg(x)
                       .arg(s.width)
                       .arg(s.height)
                       .toUtf8();
        x += s.width;
    }
    f.write("{\"screens\": [" + screens + "]}");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestPageReach t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_pagereach.moc"

#include "templates/wizarddialog.h"

#include "common/twips.h"
#include "templates/wizardfields.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

namespace {

using W = WizardModel;

constexpr int kTimer1Ms = 200; // the deferred edit-mode load
constexpr int kTimer2Ms = 100; // model-list refresh
// The layout is in twips, converted where a widget is placed. A page covers 180 to 6840 vertically
// (180 + 6660), and the command line starts at 6960, so a taller page would run into it.
constexpr int kPageLeft = 180;
constexpr int kPageTop = 180;
constexpr int kPageWidth = 10300;
constexpr int kPageHeight = 6660;
constexpr int kCmdLineTop = 6960;
// Height of a one-line box or label. It is also the limit at which label() switches to wrapped,
// top-aligned text, so changing it changes which labels wrap.
constexpr int kBoxHeight = 300;

// Step 1..3 rows: caption, control, help text.
constexpr int kCaptionLeft = 240;
// Three columns side by side: captions take 240 to 1740, controls 1800 to 4500 and help texts 4700
// to 10150, which just fits the page width of 10300.
constexpr int kCaptionWidth = 1500;
constexpr int kControlLeft = 1800;
constexpr int kControlWidth = 2700;
constexpr int kHelpLeft = 4700;
constexpr int kHelpWidth = 5450;
constexpr int kFirstRow = 420;
constexpr int kRowStep = 620;

const QColor kBlue(0, 0, 192);
const QColor kGreen(0, 128, 0);

// The families are tried in order, so the first one installed is used; they include fonts with
// Chinese glyphs for Windows and for Linux systems.
QFont formFont(double points = 10.5, bool bold = false) {
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                   QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Makes a label owned by parent. A height above kBoxHeight means running text: it wraps and starts
// at the top, while a label of normal height stays on one line. Without a colour the palette is
// left alone, so the label follows the dialog's theme.
QLabel *label(QWidget *parent, const QString &text, int left, int top, int width,
              int height = kBoxHeight, const QColor &color = QColor()) {
    auto *l = new QLabel(text, parent);
    l->setWordWrap(height > kBoxHeight);
    if (height > kBoxHeight)
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (color.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, color);
        l->setPalette(p);
    }
    placeTwips(l, left, top, width, height);
    return l;
}

// One row of steps 2 and 3: caption, control with its tip, help text in its column;
// top moves on by step.
void captionedRow(QWidget *p, int &top, int step, const char *caption, QWidget *control,
                  const QString &tip, const QString &help) {
    // The control arrives already placed on this row: callers pass the unmoved top when they
    // create it as an argument, and arguments are evaluated before this body runs. top must
    // therefore move last. A caller that needs the row again afterwards has to subtract step. The
    // help label is 560 high, enough for two lines.
    label(p, QString::fromUtf8(caption), kCaptionLeft, top, kCaptionWidth);
    control->setToolTip(tip);
    label(p, help, kHelpLeft, top, kHelpWidth, 560)->setFont(formFont(9));
    top += step;
}

// Help lines in one column, one line each; a line wider than the column wraps onto a
// second line instead of being cut at the page's edge.
int helpLines(QWidget *parent, const QStringList &lines, int left, int top, int width,
              const QList<QColor> &colors = {}) {
    // A line that fits takes 270 twips and a wider one 540, so two lines of which the second wraps
    // return top + 810. Callers that put something below the text should use the returned value,
    // because the wrapping depends on the installed font.
    constexpr int kLineTwips = 270;
    // Measured in the same 9-point font the labels get below; with another font here the wrap
    // decision would not match what is drawn.
    const QFontMetrics metrics(formFont(9));
    for (int i = 0; i < lines.size(); ++i) {
        const bool wraps = metrics.horizontalAdvance(lines[i]) > twipsToPx(width);
        const int height = wraps ? 2 * kLineTwips : kLineTwips;
        // colors may be shorter than lines: entries pair up by index, and the lines beyond its end
        // keep the default text colour.
        QLabel *l = label(parent, lines[i], left, top, width, height,
                          i < colors.size() ? colors[i] : QColor());
        l->setWordWrap(wraps);
        l->setFont(formFont(9));
        top += height;
    }
    return top;
}

// Where a line edit draws its text when it is not scrolled, from its own left edge: its
// contents as the style gives them, its text margins and the box's fixed inner margin.
constexpr int kLineEditInnerMarginPx = 2;

int textLeft(const QLineEdit *e) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth =
        e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    return r.left() + e->textMargins().left() + kLineEditInnerMarginPx;
}

// Width of a box that draws text whole without scrolling: the text, the cursor's pixel
// and the inner margins on both sides.
int wholeTextWidth(const QLineEdit *e, const QString &text) {
    return 2 * textLeft(e) + QFontMetrics(e->font()).horizontalAdvance(text) + 1;
}

QString toggleTip() {
    return QStringLiteral("单击转换16进制与ASCII码");
}

// The letter in a caption's "(B)", "(N)" or "(F)" as an Alt shortcut; the caption keeps
// its text as it stands (setText drops a shortcut, so this follows every caption change).
void setAltShortcut(QPushButton *b) {
    // Matches one capital letter in round brackets, so "< 上一步(B) " gives Alt+B. A caption without
    // such a letter gets an empty key sequence, which removes the old shortcut. The pattern is
    // static so that it is compiled once.
    static const QRegularExpression letter(QStringLiteral("\\(([A-Z])\\)"));
    const QRegularExpressionMatch m = letter.match(b->text());
    b->setShortcut(m.hasMatch() ? QKeySequence(QStringLiteral("Alt+") + m.captured(1))
                                : QKeySequence());
}

} // namespace

WizardDialog::WizardDialog(TemplateDb &db, GridModel &deviceTable, QWidget *parent)
    : QDialog(parent), m_model(new WizardModel(db, deviceTable, this)) {
    setObjectName(QStringLiteral("frmSetParam"));
    // Fixed border, no control box: the wizard closes by its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    setFont(formFont());
    setFixedSize(twipsToPx(W::kFormWidthTwips), twipsToPx(W::kFormHeightTwips));

    buildPages();
    buildCommandLine();

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(kTimer1Ms);
    m_timer1->setSingleShot(true);
    connect(m_timer1, &QTimer::timeout, m_model, &WizardModel::deferredLoad);
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setInterval(kTimer2Ms);
    connect(m_timer2, &QTimer::timeout, m_model, &WizardModel::timer2Tick);

    connect(m_model, &WizardModel::textChanged, this, &WizardDialog::showText);
    connect(m_model, &WizardModel::listChanged, this, &WizardDialog::showList);
    connect(m_model, &WizardModel::nameItemsChanged, this, &WizardDialog::showNames);
    connect(m_model, &WizardModel::toggleChanged, this,
            [this](int i) { m_toggles[i]->setText(m_model->toggle(i)); });
    connect(m_model, &WizardModel::previewMoved, this, &WizardDialog::showPreview);
    connect(m_model, &WizardModel::stepChanged, this, &WizardDialog::showStep);
    connect(m_model, &WizardModel::captionChanged, this,
            [this] { setWindowTitle(m_model->caption()); });
    connect(m_model, &WizardModel::unloadRequested, this, &WizardDialog::unloadForm);
}

void WizardDialog::unloadForm() {
    m_timer1->stop();
    m_timer2->stop();
    hide();
    // The opener was locked while the wizard held its row, so the focus moved on to
    // another control; it goes back to the one that opened the wizard.
    if (m_returnFocus) {
        m_returnFocus->activateWindow();
        m_returnFocus->setFocus(Qt::OtherFocusReason);
    }
    deleteLater();
}

void WizardDialog::showForm() {
    // Loading and starting the timers happen only while the model is not loaded. A later call on
    // an open wizard just brings it to the front and keeps what the user has entered and where the
    // window stands.
    if (!m_model->loaded()) {
        // Falls back to the primary screen, and skips the move when there is none. The size is
        // fixed in the constructor, so rect() is already right before the first show: subtracting
        // its centre from the screen's centre gives the top left corner.
        if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - rect().center());
        m_model->load();
        m_timer2->start();
        m_timer1->start();
    }
    show();
    raise();
    activateWindow();
}

// --- Building ------------------------------------------------------------------------------

QLineEdit *WizardDialog::edit(QWidget *parent, W::Text t, const char *name, int left, int top,
                              int width, int height) {
    // Makes a line edit bound to one model text. Registering it in m_edits is what lets showText
    // fill it and eventFilter recognise it; a box created another way gets neither.
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    placeTwips(e, left, top, width, height);
    m_edits[t] = e;
    // textEdited is emitted for the user's typing but not for setText, so when showText writes a
    // value back it does not return to the model as new input.
    connect(e, &QLineEdit::textEdited, this,
            [this, t](const QString &s) { m_model->setText(t, s); });
    e->installEventFilter(this);
    return e;
}

QComboBox *WizardDialog::combo(QWidget *parent, W::List l, const char *name, int left, int top,
                               int width) {
    // Like edit(), but for a model list. activated is emitted when the user picks an entry, even
    // the same one again, and not for setCurrentIndex, so showList does not trigger a selection.
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    placeTwips(c, left, top, width, kBoxHeight + 30);
    m_combos[l] = c;
    connect(c, &QComboBox::activated, this, [this, l](int i) { m_model->select(l, i); });
    return c;
}

QPushButton *WizardDialog::toggle(QWidget *parent, int i, int left, int top, int width,
                                  int height) {
    // The button starts with the caption W::kHex and changes it only when the model reports
    // toggleChanged for this index. Flat, blue and with a hand cursor, it looks like a link rather
    // than a button.
    auto *b = new QPushButton(W::kHex, parent);
    b->setObjectName(QStringLiteral("Label32_%1").arg(i));
    b->setToolTip(toggleTip());
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, kBlue);
    b->setPalette(p);
    placeTwips(b, left, top, width, height);
    m_toggles[i] = b;
    connect(b, &QPushButton::clicked, this, [this, i] { m_model->clickToggle(i); });
    return b;
}

void WizardDialog::buildPages() {
    // Object names and captions run in parallel and in step order; both need one entry for each of
    // the W::kSteps pages, or a page would be built from a null pointer.
    static const char *names[W::kSteps] = {"FrameDevType", "FrameValSet", "FrameCheckSet",
                                           "FrameCH",      "FrameDIO",    "FrameACK",
                                           "FrameData"};
    static const char *captions[W::kSteps] = {"设备属性",      "取值设置",   "校验设置",
                                              "通道号设置",    "开关量设置", "应答设置",
                                              "数据末尾段设置"};
    // The pages lie on top of each other in the same rectangle, and only the first starts out
    // visible. k counts from 0 here, while the model numbers its pages from 1, as showStep allows
    // for.
    for (int k = 0; k < W::kSteps; ++k) {
        auto *g = new QGroupBox(QString::fromUtf8(captions[k]), this);
        g->setObjectName(QString::fromLatin1(names[k]));
        placeTwips(g, kPageLeft, kPageTop, kPageWidth, kPageHeight);
        g->setVisible(k == 0);
        m_pages[k] = g;
    }
    buildStep1(m_pages[0]);
    buildStep2(m_pages[1]);
    buildStep3(m_pages[2]);
    buildStep4(m_pages[3]);
    buildStep5(m_pages[4]);
    buildStep6(m_pages[5]);
    buildStep7(m_pages[6]);
}

void WizardDialog::buildStep1(QGroupBox *p) {
    int top = kFirstRow;
    // Adds caption, tip and help to a control that is already placed, then moves top. The control
    // therefore has to be created before row() is called, while top still names its row.
    auto row = [&](const char *caption, const QString &tip, QWidget *control,
                   const QStringList &help) {
        label(p, QString::fromUtf8(caption), kCaptionLeft, top, kCaptionWidth);
        control->setToolTip(tip);
        helpLines(p, help, kHelpLeft, top, kHelpWidth);
        // The row grows with its help text: one line needs 470 twips and stays at the minimum of
        // 620, two lines need 740.
        top += std::max<int>(kRowStep, int(help.size()) * 270 + 200);
    };
    QComboBox *c = combo(p, W::ComboDevName, "ComboDevName", kControlLeft, top, kControlWidth);
    row("设备名称：", QStringLiteral("非本公司产品做扩展设备，请选择『其它设备』"), c,
        {QStringLiteral("非本公司产品做扩展设备，请选择『其它设备』")});
    c = combo(p, W::ComboDevType, "ComboDevType", kControlLeft, top, kControlWidth);
    row("设备属性：",
        QStringLiteral("一个设备中有开关量、模拟量混合，或者输入输出混合的，按开入，模拟入，开出，"
                       "模拟出"),
        c,
        {QStringLiteral("设备通道，按类型分成："),
         QStringLiteral("开关量输入、模拟量输入、开关量输出、模拟量输出")});
    c = combo(p, W::ComboXieYi, "ComboXieYi", kControlLeft, top, kControlWidth);
    row("通信协议：", QStringLiteral("扩展设备的通信协议，默认使用 Modbus RTU"), c,
        {QStringLiteral("扩展设备的通信协议，默认使用 Modbus RTU")});
    c = combo(p, W::ComboDataRW, "ComboDataRW", kControlLeft, top, kControlWidth);
    row("数据方向：", QStringLiteral("指令方向，读 或 写"), c,
        {QStringLiteral("选择设备或通道指令是读取（输入或输出值）还是写输出值")});
    QLineEdit *e = edit(p, W::TextChNum, "TextChNum", kControlLeft, top, kControlWidth);
    row("通 道 数：", QString(), e,
        {QStringLiteral("当前设备包含的，同类型的通道数，开入、模拟入、开出、模拟出等"),
         QStringLiteral("不同的类型需要新增设备，并设置该类型通道数")});
    // The device name is free text with a list of suggestions, so this box is in neither m_edits
    // nor m_combos. showText and showNames handle it separately, and eventFilter does not see it:
    // its key releases and focus changes are not passed to the model.
    m_nameBox = new QComboBox(p);
    m_nameBox->setObjectName(QStringLiteral("TextDevName"));
    m_nameBox->setEditable(true);
    // Pressing Enter would otherwise add the typed text to the list, which is meant to mirror the
    // model's nameItems().
    m_nameBox->setInsertPolicy(QComboBox::NoInsert);
    placeTwips(m_nameBox, kControlLeft, top, kControlWidth, kBoxHeight + 30);
    // An editable combo box reports typing through its inner line edit; picking an entry comes
    // through activated below and reaches the model as an index instead of text.
    connect(m_nameBox->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &s) { m_model->setText(W::TextDevName, s); });
    connect(m_nameBox, &QComboBox::activated, this, [this](int i) { m_model->selectName(i); });
    row("设备描述：", QString(), m_nameBox,
        {QStringLiteral("给自定义的设备取个名字（选择『其它设备』时有效）")});
}

void WizardDialog::buildStep2(QGroupBox *p) {
    int top = kFirstRow;
    // Rows here are 720 twips apart (620 + 100). The sign toggles and the unit label further down
    // repeat this sum to get back to their row, so the two must change together.
    auto row = [&](const char *caption, QWidget *control, const QString &tip, const QString &help) {
        captionedRow(p, top, kRowStep + 100, caption, control, tip, help);
    };
    row("起始位置：", edit(p, W::TextValStart, "TextValStart", kControlLeft, top, 1200),
        QStringLiteral("采集值在数据流中的起始位置，范围,1-255"),
        QStringLiteral("开始位置, 1-40，包含正负符号"));
    row("字 节 数：", edit(p, W::TextValBytes, "TextValBytes", kControlLeft, top, 1200),
        QStringLiteral("16进制报文 1字节＝长度1，ASCII报文 1字节＝长度2"),
        QStringLiteral("长度，每通道要截取的字节数, 包含小数点，但不包括正负符号"));
    row("数据格式：", combo(p, W::ComboDataFormat, "ComboDataFormat", kControlLeft, top, 2700),
        QString(),
        QStringLiteral("数据格式，16进制、ASCII格式16进制、BCD格式10进制、ASCII格式10进制"));
    // The byte-order line also holds three controls nothing depends on.
    auto *check8 = new QCheckBox(QStringLiteral("大于4字节数据"), p);
    check8->setObjectName(QStringLiteral("Check8Byte"));
    placeTwips(check8, kHelpLeft, top + 300, 1700, kBoxHeight);
    // The two radio buttons exclude each other because they share the page as parent; another
    // radio button placed directly on this page would join the same choice.
    auto *optH = new QRadioButton(QStringLiteral("前高后低H/L"), p);
    optH->setObjectName(QStringLiteral("OptionH"));
    optH->setChecked(true);
    placeTwips(optH, kHelpLeft + 1750, top + 300, 1700, kBoxHeight);
    auto *optL = new QRadioButton(QStringLiteral("前低后高L/H"), p);
    optL->setObjectName(QStringLiteral("OptionL"));
    placeTwips(optL, kHelpLeft + 3500, top + 300, 1700, kBoxHeight);
    row("字节排序：", combo(p, W::ComboByteSort, "ComboByteSort", kControlLeft, top, 2700),
        QString(), QStringLiteral("字节排序，默认4字节（仅16进制有效）"));
    row("正号：", edit(p, W::TextPsflg, "TextPsflg", kControlLeft, top, 1200),
        QStringLiteral("正符号的16进制值"),
        QStringLiteral("正数符号，没有正数符号清空，否则占一个字节数据长度"));
    // row() has already moved top on, so the step of 720 is taken off again to land beside the box
    // just made. That box ends at 3000 and the toggle starts at 3100. The plus sign uses toggle 1
    // and the minus sign below uses toggle 0, so the numbers do not follow the order on the page.
    toggle(p, 1, kControlLeft + 1300, top - kRowStep - 100);
    row("负号：", edit(p, W::TextNsflg, "TextNsflg", kControlLeft, top, 1200),
        QStringLiteral("负数符号的16进制值"),
        QStringLiteral("负数符号，没有负数符号清空，否则占一个字节数据长度"));
    toggle(p, 0, kControlLeft + 1300, top - kRowStep - 100);
    row("小数位数：", edit(p, W::TextValPoint, "TextValPoint", kControlLeft, top, 1200),
        QStringLiteral("数值的小数位数，范围1-4,0表示没有小数"),
        QStringLiteral("添加小数的位数，0或空表示不添加小数，报文包含小数点设为0"));
    label(p, QStringLiteral("位"), kControlLeft + 1300, top - kRowStep - 100, 300);
    row("数值类型：", combo(p, W::ComboValType, "ComboValType", kControlLeft, top, 2700), QString(),
        QStringLiteral("数值类型，整数、浮点数、离散型(开关量)"));
}

void WizardDialog::buildStep3(QGroupBox *p) {
    int top = kFirstRow;
    // Rows are 820 twips apart here (620 + 200), looser than in step 2 as there are only four of
    // them.
    auto row = [&](const char *caption, QWidget *control, const QString &tip, const QString &help) {
        captionedRow(p, top, kRowStep + 200, caption, control, tip, help);
    };
    row("校验方式：", combo(p, W::ComboCheck, "ComboCheck", kControlLeft, top, 2700),
        QStringLiteral("数据中采用的校验方式"),
        QStringLiteral("校验方式 无校验、累加和(16进制)、异或和(16进制)、CRC(16进制)"));
    row("起始位置：", edit(p, W::TextCheckStart, "TextCheckStart", kControlLeft, top, 1200),
        QStringLiteral("报文中校验计算的起始位置1～38，0为无校验 "),
        QStringLiteral("校验起始位置 1～38"));
    QLineEdit *len = edit(p, W::TextCheckLen, "TextCheckLen", kControlLeft, top, 1200);
    len->setFont(QFont());
    row("计算长度：", len, QStringLiteral("需要计算校验的字节数，0为无校验"),
        QStringLiteral("校验数据长度，从校验起始位置，需要计算的字节数1-255，0表示所有长度"));
    row("计算结果：", combo(p, W::ComboCheckBytes, "ComboCheckBytes", kControlLeft, top, 2700),
        QStringLiteral("校验结果需要保留的字节数，2字节为默认低前高后"),
        QStringLiteral("校验结果保留位数（字符数），ASCII格式为 2字符表示一个Hex值"));
}

void WizardDialog::buildStep4(QGroupBox *p) {
    const QString tip = QStringLiteral("报文中校验计算的起始位置1～38，0为无校验 ");
    int top = kFirstRow;
    // This page has its own control column: its captions are 1900 wide and end at 2140, past the
    // usual control column at 1800.
    constexpr int kLeft = 2200;
    label(p, QStringLiteral("通道号起始位置："), kCaptionLeft, top, 1900);
    edit(p, W::TextChStart, "TextChStart", kLeft, top, 1000)->setToolTip(tip);
    label(p, QStringLiteral("输出通道号，起始位置 1-40，0或空表示没有通道号"), 3400, top, 6700)
        ->setFont(formFont(9));
    top += 420;
    label(p, QStringLiteral("字节数："), kCaptionLeft, top, 1900);
    edit(p, W::TextChBytes, "TextChBytes", kLeft, top, 1000)->setToolTip(tip);
    label(p, QStringLiteral("输出通道号，占用的字节数，0或空表示没有通道号"), 3400, top, 6700)
        ->setFont(formFont(9));
    top += 420;
    label(p, QStringLiteral("通道号格式："), kCaptionLeft, top, 1900);
    combo(p, W::ComboChFormat, "ComboChFormat", kLeft, top, 4800);
    label(p, QStringLiteral("输出通道号，表示格式"), 7100, top, 3000)->setFont(formFont(9));
    top += 450;
    // One colour for each of the twelve help lines below, by position: blue for the numbered
    // headings 1 to 4, green for the examples under them. Adding or removing a line means changing
    // this list at the same place.
    const QList<QColor> colors{kBlue,  kGreen, kGreen, kBlue,  kBlue,  kGreen,
                               kGreen, kGreen, kGreen, kGreen, kGreen, kBlue};
    // The character boxes go below whatever height the help text needed, so the returned top is
    // used instead of a fixed position.
    top = helpLines(
        p,
        {QStringLiteral("1、没有通道字符，有两种情况："),
         QStringLiteral("① 没有通道号，如：QZ9241输出@AADO[DATA]"),
         QStringLiteral("② 1 位通道号，如：QZ9283的#AAN[DATA](N＝0～1)"),
         QStringLiteral(
             "2、使用1个通道字符，跟随一个通道号，表示1～8位，共表示64位，如：QZ9259的A0～"
             "A7，B0～B7"),
         QStringLiteral(
             "3、使用1～2个通道字符，表示16进制基地址，再加上通道号（开关量0～127，模拟量"
             "0～31 乘以通道数值宽度，通道数值宽度由第3个通道字符表示）"),
         QStringLiteral(
             "① 例：浮点数需要取 2个寄存器单元，数值宽度为 2，如果寄存器起始地址是 20001"),
         QStringLiteral("输出 0通道 1.235 报文是：01 10 4E 21 00 02 04 3F 9E 14 7B 6F 01"),
         QStringLiteral("输出 1通道 1.235 报文是：01 10 4E 23 00 02 04 3F 9E 14 7B EE D8"),
         QStringLiteral(
             "② 例：离散位需要 1个字节表示8个位，数值宽度1位，如果寄存器起始地址是 00001"),
         QStringLiteral("输出 0通道报文是：01 05 00 01 FF 00 DD FA"),
         QStringLiteral("输出 1通道报文是：01 05 00 02 FF 00 2D FA"),
         QStringLiteral(
             "4、使用1～2个通道字符，表示通道号，格式字符[0]表示一个通道，或格式字符[0，1]"
             "表示一个通道")},
        kCaptionLeft, top, 9900, colors);
    top += 150;
    label(p, QStringLiteral("通道字符："), kCaptionLeft, top, 1900);
    for (int k = 0; k < 8; ++k) {
        const QByteArray name = "TextChChar_" + QByteArray::number(k);
        // Relies on the eight TextChChar values following each other without gaps in the enum.
        // Boxes 500 wide stand 560 apart: the last one ends at 6620, and the one toggle beside the
        // row starts at 6780.
        QLineEdit *e =
            edit(p, W::Text(W::TextChChar_0 + k), name.constData(), kLeft + k * 560, top, 500);
        e->setAlignment(Qt::AlignCenter);
        e->setToolTip(QStringLiteral("一个格式符 + 通道号0～7，代表8个通道"));
    }
    toggle(p, 6, kLeft + 8 * 560 + 100, top);
}

void WizardDialog::buildStep5(QGroupBox *p) {
    constexpr int kLeft = 2000;
    constexpr int kCol = 1300;
    int top = kFirstRow;
    label(p, QStringLiteral("高字节"), kLeft + kCol, top, 1200)->setAlignment(Qt::AlignCenter);
    label(p, QStringLiteral("低字节"), kLeft + 2 * kCol, top, 1200)->setAlignment(Qt::AlignCenter);
    label(p, QStringLiteral("显示"), kLeft + 3 * kCol, top, 1200)->setAlignment(Qt::AlignCenter);
    const QString tip = QStringLiteral("按字节/字符取值的16进制数（字符）");
    // Columns are counted from the row captions at 0: column 1 starts at 2000 + 1300 + 50 = 3350.
    // The extra 50 centres a box 1100 wide under its heading of 1200.
    auto box = [&](W::Text t, const char *name, int col, int rowTop) {
        QLineEdit *e = edit(p, t, name, kLeft + col * kCol + 50, rowTop, 1100);
        e->setAlignment(Qt::AlignCenter);
        e->setToolTip(tip);
    };
    top += 380;
    label(p, QStringLiteral("高电平取值"), kLeft, top, 1200);
    box(W::TextDIValON, "TextDIValON", 1, top);
    box(W::TextDIValON1, "TextDIValON1", 2, top);
    // One toggle serves both rows. Its height of 680 runs from the top of the first row at 800 to
    // the bottom of the second at 1180 + 300 = 1480, so it has to change with the row distance of
    // 380.
    QPushButton *t = toggle(p, 2, kLeft + 3 * kCol + 50, top, 1100, 680);
    t->setFlat(false);
    top += 380;
    label(p, QStringLiteral("低电平取值"), kLeft, top, 1200);
    box(W::TextDIValOff, "TextDIValOff", 1, top);
    box(W::TextDIValOff1, "TextDIValOff1", 2, top);
    top += 600;
    const QString q = QStringLiteral("\"");
    helpLines(
        p,
        {QStringLiteral("当数据方向为采集输入时："),
         QStringLiteral("数据格式为 HEX(16进制)，低字节为 0或空，按1字节8位(HEX值)"),
         QStringLiteral("低字节为 0或空，并且高字节为 0或空，为2字符代表1字节8位(HEX值)，例如"
                        "：") +
             q + QStringLiteral("0F") + q + QStringLiteral("表示0x0f(0～3位置1)"),
         QStringLiteral("低字节不为 0或空，并且高字节为 0或空， 为1字符表示1位，例如： ") + q +
             QStringLiteral("1") + q + QStringLiteral("表示0x01"),
         QStringLiteral("高字节不为 0或空，是2字符表示1位，例如： 0xFF00表示0x01，") + q +
             QStringLiteral("01") + q + QStringLiteral("表示0x01，") + q + QStringLiteral("00") +
             q + QStringLiteral("表示0x00"),
         QStringLiteral("当数据方向为输出时："), QStringLiteral("数值字节数为1时，输出低字节的值"),
         QStringLiteral("数值字节数为2时，输出低字节和高字节，2个字节的值"),
         QStringLiteral("16进制转换为ASCII字符的范围是：H21 ～ H7F 之间"),
         QStringLiteral("4个值当中任意一个超出范围，将提示转换失败"),
         QStringLiteral("要想转换16进制与ASCII字符，需要将超出范围的值清空，或设置数值到合理范围"
                        "内")},
        kCaptionLeft, top, 9900);
}

void WizardDialog::buildStep6(QGroupBox *p) {
    constexpr int kLeft = 600;
    int top = kFirstRow + 200;
    label(p, QStringLiteral("响应报文"), kLeft + 1500, top, 3600)->setAlignment(Qt::AlignCenter);
    label(p, QStringLiteral("起始位置"), kLeft + 5200, top, 1200)->setAlignment(Qt::AlignCenter);
    label(p, QStringLiteral("显示"), kLeft + 6500, top, 900)->setAlignment(Qt::AlignCenter);
    const QString goodTip = QStringLiteral("正确响应报文，ASCII字符，或16进制格式（以空格分开）");
    // Base is the palette role behind a line edit's text, so this colours the field and leaves its
    // text colour as it was.
    auto tint = [](QWidget *w, const QColor &c) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, c);
        w->setPalette(pal);
    };
    auto row = [&](const char *caption, W::Text data, const char *dataName, W::Text pos,
                   const char *posName, int toggleIndex, const QString &dataTip,
                   const QColor &color) {
        // Moves down before placing anything, unlike the row helpers of the other pages, because
        // top still stands on the column headings when the first row is added.
        top += 420;
        label(p, QString::fromUtf8(caption), kLeft, top, 1400);
        QLineEdit *d = edit(p, data, dataName, kLeft + 1500, top, 3600);
        d->setToolTip(dataTip);
        d->setAlignment(Qt::AlignCenter);
        tint(d, color);
        QLineEdit *e = edit(p, pos, posName, kLeft + 5200, top, 1200);
        e->setToolTip(goodTip);
        e->setAlignment(Qt::AlignCenter);
        tint(e, color);
        toggle(p, toggleIndex, kLeft + 6500, top, 900);
    };
    row("正确响应", W::TextBackData, "TextBackData", W::TextBackPos, "TextBackPos", 7, goodTip,
        QColor(204, 255, 204));
    row("错误响应", W::TextBackErrData, "TextBackErrData", W::TextBackErrPos, "TextBackErrPos", 8,
        QStringLiteral("错误响应报文，ASCII字符，或16进制格式（以空格分开）"),
        QColor(255, 210, 210));
}

void WizardDialog::buildStep7(QGroupBox *p) {
    int top = kFirstRow + 200;
    label(p, QStringLiteral("报文尾巴："), kCaptionLeft, top, kCaptionWidth);
    edit(p, W::TextTail, "TextTail", kControlLeft, top, 4000)
        ->setToolTip(QStringLiteral("16进制表示，字节间加空格，清空表示没有报文尾巴"));
    toggle(p, 9, kControlLeft + 4100, top);
    top += kRowStep;
    label(p, QStringLiteral("尾巴位置："), kCaptionLeft, top, kCaptionWidth);
    combo(p, W::ComboTailPos, "ComboTailPos", kControlLeft, top, 4000);
    top += kRowStep + 200;
    helpLines(p,
              {QStringLiteral("16进制格式，以空格分开，例如： 01 02 03"),
               QStringLiteral("没有报文尾巴时，清空报文栏")},
              kCaptionLeft, top, 9000, {kBlue, kBlue});
}

void WizardDialog::buildCommandLine() {
    label(this, QStringLiteral("报文内容："), kPageLeft, kCmdLineTop, 1000);
    QLineEdit *cmd = edit(this, W::TextCmdStr, "TextCmdStr", W::kCmdStrLeftTwips, kCmdLineTop,
                          W::kCmdStrWidthTwips);
    cmd->setToolTip(QStringLiteral("指令报文，ASCII字符，或16进制格式（以空格分开）"));
    // The placeholder and the check value lie over the command box, behind its text.
    auto overlay = [&](W::Text t, const char *name, const QColor &color, bool locked) {
        QLineEdit *e =
            edit(this, t, name, 0, kCmdLineTop + 15, W::kPreviewBoxWidthTwips, kBoxHeight - 30);
        e->setFrame(false);
        e->setReadOnly(locked);
        e->setTextMargins(0, 0, 0, 0);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Text, color);
        e->setPalette(pal);
        e->raise();
    };
    overlay(W::TextDataVal, "TextDataVal", QColor(255, 96, 96), false);
    overlay(W::TextCRC, "TextCRC", QColor(64, 128, 255), true);
    toggle(this, 10, W::kCmdStrLeftTwips + W::kCmdStrWidthTwips + 60, kCmdLineTop, 600);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    placeTwips(line, 0, kCmdLineTop + 420, W::kFormWidthTwips, 30);

    constexpr int kCounterTop = kCmdLineTop + 600;
    const QFont bold12 = formFont(12, true);
    label(this, QStringLiteral("第"), kPageLeft, kCounterTop, 300)->setFont(bold12);
    QLineEdit *cur =
        edit(this, W::TextRenWuDan_0, "TextRenWuDan_0", kPageLeft + 300, kCounterTop, 400);
    label(this, QStringLiteral("步 共"), kPageLeft + 750, kCounterTop, 700)->setFont(bold12);
    QLineEdit *total =
        edit(this, W::TextRenWuDan_1, "TextRenWuDan_1", kPageLeft + 1450, kCounterTop, 400);
    label(this, QStringLiteral("步"), kPageLeft + 1900, kCounterTop, 300)->setFont(bold12);
    // The counters show the step; they are no Tab stops and take no typing.
    for (QLineEdit *e : {cur, total}) {
        e->setFont(formFont(10.5, true));
        e->setFrame(false);
        e->setAlignment(Qt::AlignCenter);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }

    auto button = [&](const char *name, const QString &caption, int left) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        placeTwips(b, left, kCounterTop - 60, 1500, 420);
        return b;
    };
    m_cmdPre = button("CmdPre", QStringLiteral("< 上一步(B) "), 5200);
    m_cmdNext = button("CmdNext", WizardModel::nextText(), 6800);
    m_cmdQuXiao = button("CmdQuXiao", QStringLiteral("取消"), 8700);
    m_cmdPre->setEnabled(false);
    setAltShortcut(m_cmdPre);
    setAltShortcut(m_cmdNext);
    connect(m_cmdPre, &QPushButton::clicked, m_model, &WizardModel::back);
    connect(m_cmdNext, &QPushButton::clicked, m_model, &WizardModel::next);
    connect(m_cmdQuXiao, &QPushButton::clicked, m_model, &WizardModel::cancel);
}

// --- Showing the model -----------------------------------------------------------------------

void WizardDialog::showText(W::Text t) {
    const QString s = m_model->text(t);
    if (t == W::TextDevName) {
        if (m_nameBox->currentText() != s)
            m_nameBox->setEditText(s);
        return;
    }
    QLineEdit *e = m_edits[t];
    if (!e || e->text() == s)
        return;
    const int cursor = e->cursorPosition();
    e->setText(s);
    if (e->hasFocus())
        e->setCursorPosition(std::min<int>(cursor, int(s.size())));
    if (t == W::TextCmdStr || t == W::TextDataVal || t == W::TextCRC)
        showPreview();
}

void WizardDialog::showList(W::List l) {
    QComboBox *c = m_combos[l];
    const QSignalBlocker block(c);
    // The entries are compared first and rebuilt only if they changed. The index is set in either
    // case, because the model may have moved just the selection.
    QStringList shown;
    for (int i = 0; i < c->count(); ++i)
        shown << c->itemText(i);
    if (shown != m_model->items(l)) {
        c->clear();
        c->addItems(m_model->items(l));
    }
    c->setCurrentIndex(m_model->index(l));
}

void WizardDialog::showNames() {
    const QSignalBlocker block(m_nameBox);
    m_nameBox->clear();
    m_nameBox->addItems(m_model->nameItems());
    // Adding entries to an empty combo box selects the first one and puts it into the edit field.
    // Clearing the index and then writing the model's text back keeps the name the user had, even
    // when it is not in the list.
    m_nameBox->setCurrentIndex(-1);
    m_nameBox->setEditText(m_model->text(W::TextDevName));
}

void WizardDialog::showPreview() {
    // The model places the two boxes by characters of a fixed width; here they go right
    // behind the text as this font draws it, so that neither covers a character, and
    // each is as wide as its own text needs, so that it never scrolls: both from the
    // font's metrics of the texts, never from a box's cursor, which moves with its scroll.
    QLineEdit *cmd = m_edits[W::TextCmdStr];
    QLineEdit *val = m_edits[W::TextDataVal];
    QLineEdit *crc = m_edits[W::TextCRC];
    const int top = twipsToPx(kCmdLineTop + 15);
    const int height = twipsToPx(kBoxHeight - 30);
    const int pad = twipsToPx(WizardFields::kDataValPadTwips);
    auto advance = [](const QLineEdit *e, const QString &text) {
        return QFontMetrics(e->font()).horizontalAdvance(text);
    };

    int end = cmd->x() + textLeft(cmd) + advance(cmd, m_model->text(W::TextCmdStr));
    val->setVisible(m_model->inSight(W::TextDataVal));
    if (val->isVisibleTo(this)) {
        const QString s = m_model->text(W::TextDataVal);
        const int left = end + twipsToPx(WizardFields::kDataValGapTwips) - textLeft(val);
        val->setGeometry(left, top, wholeTextWidth(val, s) + pad, height);
        end = left + textLeft(val) + advance(val, s);
    }
    crc->setVisible(m_model->inSight(W::TextCRC));
    if (crc->isVisibleTo(this)) {
        const QString s = m_model->text(W::TextCRC);
        const int left = end + twipsToPx(WizardFields::kCheckGapTwips) - textLeft(crc);
        crc->setGeometry(left, top, wholeTextWidth(crc, s) + pad, height);
    }
}

void WizardDialog::showStep() {
    // Shows the page whose number, counted from 1, is the model's visiblePage and hides the
    // others; a number outside 1 to W::kSteps hides them all.
    for (int k = 0; k < W::kSteps; ++k) {
        if (k + 1 == m_model->visiblePage())
            placeTwips(m_pages[k], kPageLeft, kPageTop, kPageWidth, kPageHeight);
        m_pages[k]->setVisible(k + 1 == m_model->visiblePage());
    }
    m_cmdNext->setText(m_model->nextCaption());
    // Changing the caption has just dropped the shortcut, and the new caption may carry another
    // letter.
    setAltShortcut(m_cmdNext);
    m_cmdPre->setEnabled(m_model->preEnabled());
}

// --- Events ----------------------------------------------------------------------------------

bool WizardDialog::eventFilter(QObject *watched, QEvent *event) {
    // Tells the model about key releases and lost focus in the boxes made by edit(), found by
    // comparing pointers. A key's release comes after its press, so textEdited has normally put
    // the new text into the model by the time keyUp runs.
    if (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut) {
        for (int t = 0; t < W::TextCount; ++t) {
            if (m_edits[t] != watched)
                continue;
            if (event->type() == QEvent::KeyRelease)
                m_model->keyUp(W::Text(t));
            else
                m_model->lostFocus(W::Text(t));
            break;
        }
    }
    // The event is only observed, not consumed; a box that missed its FocusOut would go on
    // behaving as if it were focused.
    return QDialog::eventFilter(watched, event);
}

// While the model is loaded, a close request from the window system is refused. The model's own
// unload is not held up by this, since it hides the dialog and deletes it later without calling
// close().
void WizardDialog::closeEvent(QCloseEvent *event) {
    // Only Finish and Cancel close the wizard.
    if (m_model->loaded())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// QDialog calls this for the Escape key and would hide the dialog. Left empty, it keeps Escape
// from hiding the wizard while the model is still loaded and its timers are running.
void WizardDialog::reject() {}

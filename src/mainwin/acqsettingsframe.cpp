#include "mainwin/acqsettingsframe.h"

#include "common/twips.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <iterator>

namespace {

constexpr int kFieldWidthTwips = 1000; // five digits and the box's frame
constexpr int kUnitGapTwips = 360;     // the unit "秒" and room before the next field
constexpr int kRowSpacingPx = 4;

} // namespace

AcqSettingsFrame::AcqSettingsFrame(AcqSettingsModel *model, QWidget *parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("Frame3Fields"));
    // Two fields a row, so that every field gets the height its font needs in the
    // frame's room: label, field and unit, then the next field's.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(kRowSpacingPx);

    struct Row {
        AcqSettingsModel::Field field;
        const char *label;
        const char *unit;
        const char *toolTip;
    };
    const Row rows[] = {
        {AcqSettingsModel::TxtPeriod, "采集间隔：", "秒",
         "采集周期(轮询全部扩展通道的时间) 1秒-255秒"},
        {AcqSettingsModel::TxtTimeOut, "超时等待：", "秒", "通信无响应的等待时间1-255秒"},
        {AcqSettingsModel::TextReSend, "重发次数：", "", "通信无响应重发次数 1-10，0为不重发"},
        {AcqSettingsModel::TxtUpLoadTime, "定时上传：", "",
         "定时上传的时间间隔 1-65000 单位分钟，0不上传"},
        {AcqSettingsModel::TextSaveRec, "记录保存间隔：", "定时上传时间的倍数，0不保存", ""},
    };
    int i = 0;
    for (const Row &row : rows) {
        auto *edit = new QLineEdit(model->text(row.field), this);
        edit->setObjectName(AcqSettingsModel::fieldName(row.field));
        edit->setToolTip(QString::fromUtf8(row.toolTip));
        edit->setFixedWidth(twipsToPx(kFieldWidthTwips));
        edit->setMinimumHeight(edit->sizeHint().height());
        m_edits[row.field] = edit;
        // The last field stands alone, its long unit text over the second half.
        const int r = i / 2;
        const int c = (i % 2) * 3;
        const bool alone = i == int(std::size(rows)) - 1;
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), this), r, c);
        grid->addWidget(edit, r, c + 1);
        if (*row.unit)
            grid->addWidget(new QLabel(QString::fromUtf8(row.unit), this), r, c + 2, 1,
                            alone ? 4 : 1);
        const AcqSettingsModel::Field f = row.field;
        // Every change, typed or set by code, goes through the model's clamp.
        connect(edit, &QLineEdit::textChanged, this,
                [this, f](const QString &text) { m_model->setText(f, text); });
        ++i;
    }
    int r = (i + 1) / 2;
    grid->setColumnStretch(6, 1);
    grid->setColumnMinimumWidth(2, twipsToPx(kUnitGapTwips));

    m_option9 = new QRadioButton(QStringLiteral("自动采集"), this);
    m_option9->setObjectName(QStringLiteral("Option9"));
    m_option9->setToolTip(QStringLiteral("按设定参数自动采集数据"));
    m_option10 = new QRadioButton(QStringLiteral("被动接收"), this);
    m_option10->setObjectName(QStringLiteral("Option10"));
    m_option10->setToolTip(QStringLiteral("只接收串口的数据，不主动发送读指令"));
    m_option9->setChecked(model->autoAcquire());
    m_option10->setChecked(!model->autoAcquire());
    grid->addWidget(m_option9, r, 0);
    grid->addWidget(m_option10, r, 1, 1, 2);
    ++r;

    m_checkHis = new QCheckBox(QStringLiteral("保存历史记录"), this);
    m_checkHis->setObjectName(QStringLiteral("CheckHis"));
    m_checkHis->setChecked(model->history());
    m_checkHis->setVisible(false); // not shown on the form, still sent and shown
    grid->addWidget(m_checkHis, r, 0);

    connect(m_option9, &QRadioButton::toggled, this,
            [this](bool on) { m_model->setAutoAcquire(on); });
    connect(m_option10, &QRadioButton::toggled, this,
            [this](bool on) { m_model->setAutoAcquire(!on); });
    connect(m_checkHis, &QCheckBox::toggled, this, [this](bool on) { m_model->setHistory(on); });

    connect(model, &AcqSettingsModel::textChanged, this, &AcqSettingsFrame::showText);
    connect(model, &AcqSettingsModel::autoAcquireChanged, this,
            [this](bool on) { (on ? m_option9 : m_option10)->setChecked(true); });
    connect(model, &AcqSettingsModel::historyChanged, this,
            [this](bool on) { m_checkHis->setChecked(on); });
}

void AcqSettingsFrame::showText(AcqSettingsModel::Field f, const QString &text) {
    QLineEdit *edit = m_edits[f];
    if (edit && edit->text() != text)
        edit->setText(text);
}

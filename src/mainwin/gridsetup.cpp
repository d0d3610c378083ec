#include "mainwin/gridsetup.h"

namespace {

constexpr int kNarrowCharTwips = 105; // an ASCII character of the grid font
constexpr int kWideCharTwips = 195;   // a Chinese or full-width character
constexpr int kCellMarginTwips = 120;

// A format made from plain header texts: column 0 blank, every column left-aligned,
// design widths from the texts.
GridFormat formatFromHeaders(const QStringList &headers) {
    GridFormat f;
    f.headers << QString();
    f.headers << headers;
    for (int c = 0; c < f.headers.size(); ++c) {
        f.alignments << (Qt::AlignLeft | Qt::AlignVCenter);
        f.widths << (c == 0 ? kFixedColTwips : estimateTextTwips(f.headers[c]));
    }
    return f;
}

struct Column {
    const char *header;
    char align; // '<', '^', '>', or 0 for not set
};

Qt::Alignment alignmentOf(QChar c) {
    if (c == QLatin1Char('^'))
        return Qt::AlignHCenter | Qt::AlignVCenter;
    if (c == QLatin1Char('>'))
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

int estimateTextTwips(const QString &text) {
    int twips = kCellMarginTwips;
    for (QChar c : text)
        twips += c.unicode() < 0x80 ? kNarrowCharTwips : kWideCharTwips;
    return twips;
}

GridFormat parseFormatString(const QString &format) {
    GridFormat f;
    const QStringList parts = format.split(QLatin1Char('|'));
    for (int c = 0; c < parts.size(); ++c) {
        QString part = parts[c];
        QChar mark;
        if (!part.isEmpty() && QStringLiteral("<^>").contains(part[0])) {
            mark = part[0];
            part.remove(0, 1);
        }
        f.headers << part.trimmed();
        f.alignments << alignmentOf(mark);
        f.widths << (c == 0 && part.trimmed().isEmpty() ? kFixedColTwips : estimateTextTwips(part));
    }
    return f;
}

void applyFormat(GridModel &grid, const GridFormat &format) {
    for (int c = 0; c < format.headers.size() && c < grid.cols(); ++c) {
        grid.setText(0, c, format.headers[c]);
        grid.setColWidth(c, format.widths.value(c, -1));
    }
}

GridFormat channelGridFormat(ChannelKind kind) {
    switch (kind) {
    case KindDI:
        return formatFromHeaders({"通道", "滤波时间", "高报警次数", "高报警间隔", "高报警内容",
                                  "低报警次数", "低报警间隔", "低报警内容", "号码表选择",
                                  "关联输出"});
    case KindAI:
        return formatFromHeaders({"通道", "滤波时间", "输入类型", "变化上传范围", "实际最小值",
                                  "实际最大值", "量程最小值", "量程最大值", "高报警次数",
                                  "高报警间隔", "高报警阈值", "高报警内容", "低报警次数",
                                  "低报警间隔", "低报警阈值", "低报警内容", "号码表选择"});
    case KindDO:
        return formatFromHeaders(
            {"通道", "上电保持", "脉冲时间", "指令控制高内容", "指令控制低内容"});
    case KindAO:
        return formatFromHeaders({"通道", "上电保持", "输出类型", "实际最小值", "实际最大值",
                                  "量程最小值", "量程最大值", "上电默认值", "脉冲时间",
                                  "短信指令内容"});
    }
    return {};
}

GridFormat deviceGridFormat() {
    static const Column columns[] = {
        {"", 0},
        {"设备号", '<'},
        {"设备名称", '<'},
        {"属性", '<'},
        {"设备通道数", '^'},
        {"正数符号", '<'},
        {"负数符号", '<'},
        {"小数位数", '^'},
        {"数值类型", '<'},
        {"数值位置", '^'},
        {"数值长度", '^'},
        {"数据格式", '<'},
        {"字节排序", '<'},
        {"开关量H 取值1", '>'},
        {"开关量H 取值2", '>'},
        {"开关量L 取值1", '>'},
        {"开关量L 取值2", '>'},
        {"通信协议/校验开始", '<'},
        {"校验方式", '<'},
        {"校验字节数", '^'},
        {"校验长度", '^'},
        {"通道号格式", '<'},
        {"通道号起始位置", '^'},
        {"通道号字节数", '^'},
        {"通道号特殊字符", '<'},
        {"返回正确数据起始位置", '>'},
        {"返回正确数据长度", '>'},
        {"返回错误数据起始位置", '>'},
        {"返回错误数据长度", '>'},
        {"数据尾巴长度", '^'},
        {"数据尾巴位置", '^'},
        {"正确的数据内容", '<'},
        {"错误的数据内容", '<'},
        {"尾巴的内容", '<'},
        {"指令长度", '^'},
        {"采集指令", '<'},
        {"devCode", 0},
    };
    GridFormat f;
    for (const Column &col : columns) {
        const QString header = QString::fromUtf8(col.header);
        f.headers << header;
        f.alignments << alignmentOf(QLatin1Char(col.align ? col.align : '<'));
        f.widths << (header.isEmpty() ? kFixedColTwips : estimateTextTwips(header));
    }
    return f;
}

GridFormat phoneGridFormat() {
    return parseFormatString(QStringLiteral(" |^序号      |^电话号码          "));
}

GridFormat aiCalibGridFormat() {
    return parseFormatString(QStringLiteral(" |^输入量程  |^DTU采集值 |^实测值    |^误差（%）"));
}

GridFormat aoCalibGridFormat() {
    return parseFormatString(QStringLiteral(" |^输出量程  |^DTU输出值 |^实测值    "));
}

ColumnWidths channelStartWidths(ChannelKind kind) {
    switch (kind) {
    case KindDI:
        return {{2, 600}, {3, 750}, {4, 750}, {5, 2000}, {6, 750}, {7, 750}, {8, 2000}};
    case KindAI: {
        ColumnWidths w{{2, 600}, {3, 1300}};
        for (int c = 4; c <= 11; ++c)
            w.append({c, 750});
        w.append({12, 2000});
        for (int c = 13; c <= 15; ++c)
            w.append({c, 750});
        w.append({16, 2000});
        return w;
    }
    case KindDO:
        return {{2, 960}, {3, 600}, {4, 2000}, {5, 2000}};
    case KindAO: {
        ColumnWidths w{{2, 960}, {3, 1400}};
        for (int c = 4; c <= 8; ++c)
            w.append({c, 750});
        w.append({9, 600});
        w.append({10, 2000});
        return w;
    }
    }
    return {};
}

ColumnWidths deviceStartWidths() {
    ColumnWidths w{{1, 600}, {2, 1800}, {3, 1800}, {4, 720},  {5, 480},   {6, 480},
                   {7, 480}, {8, 720},  {9, 480},  {10, 480}, {11, 1800}, {12, 960}};
    for (int c = 13; c <= 16; ++c)
        w.append({c, 800});
    w << QPair<int, int>{17, 1400} << QPair<int, int>{18, 960} << QPair<int, int>{19, 720}
      << QPair<int, int>{20, 480} << QPair<int, int>{21, 3000} << QPair<int, int>{22, 900}
      << QPair<int, int>{23, 720} << QPair<int, int>{24, 1400} << QPair<int, int>{25, 1200}
      << QPair<int, int>{26, 960} << QPair<int, int>{27, 1200} << QPair<int, int>{28, 960}
      << QPair<int, int>{29, 720} << QPair<int, int>{30, 720} << QPair<int, int>{31, 960}
      << QPair<int, int>{32, 960} << QPair<int, int>{33, 2800} << QPair<int, int>{34, 480}
      << QPair<int, int>{35, 2800};
    return w;
}

void applyWidths(GridModel &grid, const ColumnWidths &widths) {
    for (const auto &[col, twips] : widths)
        grid.setColWidth(col, twips);
}

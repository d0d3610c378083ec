/*
 * Keeps the notice's text beside the label that shows it, so the start of an operation can tell
 * whether there is anything to clear.
 */
#include "mainwin/statusnotice.h"

#include <QLabel>
#include <QStatusBar>

StatusNotice::StatusNotice(QStatusBar *bar, QObject *parent)
    : QObject(parent), m_label(new QLabel(bar)) {
    m_label->setObjectName(QStringLiteral("NoticeLabel"));
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addWidget(m_label, 1);
}

void StatusNotice::show(const QString &text) {
    m_text = text;
    m_label->setText(text);
    emit changed(text);
}

void StatusNotice::operationStarted() {
    // With no notice up, changed is not emitted.
    if (m_text.isEmpty())
        return;
    show(QString());
}

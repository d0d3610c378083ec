/*
 * Turns a message request into a modal QMessageBox and the button pressed into a MsgResult. The
 * handler fills in title and text, maps icon and buttons, then blocks in exec() until the box
 * closes.
 */
#include "mainwin/widgetmessages.h"

#include "common/msgbox.h"

#include <QMessageBox>
#include <QPointer>

void installWidgetMessages(QWidget *owner) {
    // Never the active window: that may be a dialog that closes itself while the box is
    // open (timer and receive events run in the box's exec()) and takes the box with it.
    setMessageHandler([owner = QPointer<QWidget>(owner)](const MsgRequest &r) {
        // The QPointer reads as null once owner is destroyed, so a later message gets a box
        // without a parent instead of a dangling pointer.
        QMessageBox box(owner.data());
        box.setWindowTitle(r.title);
        box.setText(r.text);
        switch (r.icon) {
        case MsgIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MsgIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgIcon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        // No icon is set, so the box keeps the QMessageBox default, NoIcon.
        case MsgIcon::None:
            break;
        }
        switch (r.buttons) {
        case MsgButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MsgButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MsgButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        switch (box.exec()) {
        // Escape in a box that has a Cancel button also arrives here, since Qt takes Cancel as the
        // escape button.
        case QMessageBox::Cancel:
            return MsgResult::Cancel;
        case QMessageBox::Yes:
            return MsgResult::Yes;
        case QMessageBox::No:
            return MsgResult::No;
        default:
            return MsgResult::Ok;
        }
    });
}

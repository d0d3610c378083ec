#pragma once

#include <QString>

#include <functional>

// Message boxes go through this seam so that protocol and table code shows them
// without including a widget header, and tests answer them without blocking.
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Information, Question, Warning, Critical };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MsgRequest {
    QString text;
    QString title;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
};

using MsgHandler = std::function<MsgResult(const MsgRequest &)>;

// Shows a message box (blocking, modal) and returns the button pressed. Without an
// installed handler it answers Ok (or Yes) at once.
MsgResult showMessage(const QString &text, const QString &title,
                      MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None);

// Replaces the handler; returns the previous one. The program installs the widget
// handler at start; tests install recorders.
MsgHandler setMessageHandler(MsgHandler handler);

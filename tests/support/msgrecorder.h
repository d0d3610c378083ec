#pragma once

#include "common/msgbox.h"

#include <QList>

// Records every message box shown while it lives and answers with a fixed result, or,
// made with PassOn, hands the box on to the handler that was set before it (none: the
// answer of a box shown without a handler).
class MsgRecorder {
public:
    struct PassOn {};

    explicit MsgRecorder(MsgResult answer = MsgResult::Ok) {
        m_previous = setMessageHandler([this, answer](const MsgRequest &r) {
            shown.append(r);
            return answer;
        });
    }
    explicit MsgRecorder(PassOn) {
        m_previous = setMessageHandler([this](const MsgRequest &r) { return passOn(r); });
    }
    ~MsgRecorder() { setMessageHandler(m_previous); }
    MsgRecorder(const MsgRecorder &) = delete;
    MsgRecorder &operator=(const MsgRecorder &) = delete;

    QList<MsgRequest> shown;

private:
    MsgResult passOn(const MsgRequest &r) {
        shown.append(r);
        MsgHandler mine = setMessageHandler(m_previous);
        const MsgResult answer = showMessage(r.text, r.title, r.buttons, r.icon);
        m_previous = setMessageHandler(std::move(mine));
        return answer;
    }

    MsgHandler m_previous;
};

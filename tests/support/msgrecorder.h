#pragma once

#include "common/msgbox.h"

#include <QList>

// Records every message box shown while it lives and answers with a fixed result.
class MsgRecorder {
public:
    explicit MsgRecorder(MsgResult answer = MsgResult::Ok) {
        m_previous = setMessageHandler([this, answer](const MsgRequest &r) {
            shown.append(r);
            return answer;
        });
    }
    ~MsgRecorder() { setMessageHandler(m_previous); }
    MsgRecorder(const MsgRecorder &) = delete;
    MsgRecorder &operator=(const MsgRecorder &) = delete;

    QList<MsgRequest> shown;

private:
    MsgHandler m_previous;
};

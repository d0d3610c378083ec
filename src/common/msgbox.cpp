/*
 * Routes showMessage through one replaceable handler, and answers Yes or Ok itself while none is
 * installed.
 */
#include "common/msgbox.h"

#include <utility>

namespace {
MsgHandler &handler() {
    // Built on first use, so code running during static initialisation can already call it.
    static MsgHandler h;
    return h;
}
} // namespace

MsgResult showMessage(const QString &text, const QString &title, MsgButtons buttons, MsgIcon icon) {
    MsgRequest request{text, title, buttons, icon};
    if (handler())
        return handler()(request);
    return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgResult::Yes
                                                                              : MsgResult::Ok;
}

MsgHandler setMessageHandler(MsgHandler h) {
    return std::exchange(handler(), std::move(h));
}

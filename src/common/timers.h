#pragma once

#include <QTimer>

// Starts the timer afresh with the interval ms; nothing when there is no timer.
inline void restartTimer(QTimer *timer, int ms) {
    if (!timer)
        return;
    timer->stop();
    timer->setInterval(ms);
    timer->start();
}

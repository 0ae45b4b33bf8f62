// Runs the event loop without pauses between its turns, as the program does,
// until Done answers true or Ms milliseconds have passed; gives Done's last
// answer. (A wait that sleeps between checks lets a worker's answer through
// at moments the program never gives it.)
#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

inline bool RunEventsUntil(const std::function<bool()> &Done, int Ms)
{
    if (Done())
        return true;
    QEventLoop loop;
    QTimer poll, limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (Done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    limit.setSingleShot(true);
    limit.start(Ms);
    loop.exec();
    return Done();
}

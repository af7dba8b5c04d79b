#include "platform/background_work.h"

#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <thread>

namespace platform {

void runOffInterfaceThread(const std::function<void()>& work, const std::function<void()>& tick,
                           int tickMilliseconds) {
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&tick] {
        if (tick) tick();
    });
    timer.start(tickMilliseconds);
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued: the loop quits on its own thread, even when the work ends
        // before the loop has started.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    timer.stop();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace platform

#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <type_traits>
#include <utility>

namespace kelvo::ui {

// Runs the call on the receiver's thread and returns its answer: at once
// when already there, else handed over and waited for (a blocking queued
// call on its own thread would deadlock).
template <typename Call> auto OnWindowThread(QObject* receiver, Call call) {
    using Result = std::invoke_result_t<Call>;
    if (QThread::currentThread() == receiver->thread())
        return call();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(receiver, std::move(call), Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(
            receiver, [&] { result = call(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

} // namespace kelvo::ui

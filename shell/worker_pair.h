#pragma once

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

// A window's worker runs in a thread of its own: the thread's start runs connect_zolt, the worker's
// finished ends the thread, and once the thread has finished both objects are released in the GUI
// thread, where the windows keep QPointers to them: a call on an ended worker does nothing, and no
// pointer is cleared behind the window's back.
namespace worker_pair {

template <typename Worker>
void join(QThread *thread, Worker *worker)
{
    QObject::connect(thread, &QThread::started, worker, &Worker::connect_zolt);
    QObject::connect(worker, &Worker::finished, thread, &QThread::quit, Qt::DirectConnection);
    // The thread's last word, said in the thread itself once the worker is done with. Thread
    // checkers cannot see inside QThread::wait(), so the release is handed over on this flag too.
    const auto ended = std::make_shared<std::atomic_bool>(false);
    QObject::connect(
        thread, &QThread::finished, thread, [ended] { ended->store(true, std::memory_order_release); },
        Qt::DirectConnection);
    QObject::connect(thread, &QThread::finished, thread, [thread, worker, ended] {
        thread->wait();
        // True by now; reading it orders the delete after everything the thread did.
        (void)ended->load(std::memory_order_acquire);
        delete worker;
        thread->deleteLater();
    });
}

inline void start(QThread *thread, QObject *worker)
{
    worker->moveToThread(thread);
    thread->start(QThread::InheritPriority);
}

// For a window that goes away while its worker runs: the caller has asked the worker to stop;
// this waits until its thread has ended, so its port is closed before the program goes on.
inline void waitForEnd(QThread *thread, unsigned long boundMs)
{
    if (!thread)
        return;
    thread->quit();
    thread->wait(boundMs);
}

} // namespace worker_pair

/*
    Proof that something the event loop would have delivered did not come:
    a marker queued behind it must come later, so once the marker has run,
    whatever was posted (or timed for "now") before it has run as well.
*/
#ifndef VEXATEST_LATERTURN_H
#define VEXATEST_LATERTURN_H

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>
#include <QTimer>

#include <memory>

namespace VexaTest {
/**
 * Runs the event loop until everything posted so far has been delivered,
 * and what that posted in turn: a zero-time timer posts a second marker,
 * which comes after both. Use it only for what this thread's event loop
 * delivers; other threads and processes need a witness of their own.
 */
inline bool laterTurn(int timeout = 30000)
{
    auto reached = std::make_shared<bool>(false);
    QTimer::singleShot(0, QCoreApplication::instance(), [reached] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    });
    return QTest::qWaitFor([reached] { return *reached; }, timeout);
}
} // namespace VexaTest

#endif

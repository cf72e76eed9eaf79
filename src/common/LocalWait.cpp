/*
 * Runs a QEventLoop owned by the wait until finish() is called. WaitUntilDestroyed ties an
 * object's destroyed signal to finish, with that loop as the connection's context.
 */
#include "common/LocalWait.h"

#include <QEventLoop>

LocalWait::LocalWait() : m_loop(std::make_unique<QEventLoop>()) {}

LocalWait::~LocalWait() = default;

void LocalWait::exec()
{
    if (!m_finished)
        m_loop->exec();
}

void LocalWait::finish()
{
    m_finished = true;
    m_loop->quit();
}

QObject* LocalWait::context() const
{
    return m_loop.get();
}

void WaitUntilDestroyed(QObject* object)
{
    if (!object)
        return;
    LocalWait wait;
    QObject::connect(object, &QObject::destroyed, wait.context(), [&wait] { wait.finish(); });
    wait.exec();
}

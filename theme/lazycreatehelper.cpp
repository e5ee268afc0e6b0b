/*
 * Queues a call at construction and, when it arrives, runs the function stored by then, or nothing
 * if none is set.
 */
#include "theme/lazycreatehelper.h"

LazyCreateHelper::LazyCreateHelper(QObject* parent)
    : QObject(parent)
{
    QMetaObject::invokeMethod(this, "onCreated", Qt::QueuedConnection);
}

LazyCreateHelper::~LazyCreateHelper() = default;

void LazyCreateHelper::setFunction(std::function<void()> function)
{
    m_function = std::move(function);
}

void LazyCreateHelper::onCreated()
{
    if (m_function)
        m_function();
}

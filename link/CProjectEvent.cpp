#include "link/CProjectEvent.h"

#include <QCoreApplication>
#include <QPointer>

#include <mutex>

CProjectEvent::CProjectEvent(int kind, const QString& text, int value, tToken token)
    : QEvent(TypeOf(kind)), m_kind(kind), m_value(value), m_text(text), m_token(token)
{
}

namespace {

std::mutex g_receiverMutex;
QPointer<QObject> g_mainWidget;

void PostOrDrop(QObject* receiver, QEvent* event)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, event);
    else
        delete event;
}

} // namespace

void PostToApplication(QEvent* event)
{
    PostOrDrop(QCoreApplication::instance(), event);
}

void SetMainWidgetReceiver(QObject* receiver)
{
    std::lock_guard lock(g_receiverMutex);
    g_mainWidget = receiver;
}

QObject* MainWidgetReceiver()
{
    std::lock_guard lock(g_receiverMutex);
    return g_mainWidget.data();
}

// Posted under the lock: the receiver clears its name before it goes, so it
// cannot be deleted between the look-up and the post.
void PostToMainWidget(QEvent* event)
{
    std::lock_guard lock(g_receiverMutex);
    PostOrDrop(g_mainWidget.data(), event);
}

#pragma once

#include "core/CEventReceiver.h"
#include "core/CIndex.h"
#include "core/CParmValue.h"

#include <QEvent>

#include <mutex>

class QObject;

// A transport status posted to the transport bar: the new value of the
// parameter element the bar is bound to.
class CTransportStatusEvent : public QEvent
{
public:
    static constexpr int kType = 1000;

    explicit CTransportStatusEvent(const CParmValue& value);

    const CParmValue& Value() const { return m_value; }

private:
    CParmValue m_value;
};

// Watches one element of one parameter among the change events (class 1) of
// an event queue and posts each new value of it to a widget. OnEvent runs on
// the event-queue thread; the element may be changed from any other thread
// at any time.
class CTransportStatusBinding : public CEventReceiver
{
public:
    CTransportStatusBinding(int parmId, const CIndex& index, QObject* widget);
    ~CTransportStatusBinding() override;

    void OnEvent(const CRefHandle<CEvent>& event) override;

    CIndex GetIndex() const;
    void SetIndex(const CIndex& index);

    // The event's value when it is a change of the watched element.
    bool GetMatchingValue(const CEvent& event, CParmValue& value) const;

private:
    const int m_parmId;
    QObject* const m_widget;
    mutable std::mutex m_indexMutex;
    CIndex m_index;
};

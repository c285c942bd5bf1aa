/*
 * Matches each change event against the watched parameter and element on the queue thread. A
 * matching value is handed to the widget by posting a CTransportStatusEvent, which Qt delivers on
 * the widget's thread. The index is read and written only under its mutex, so SetIndex from
 * another thread never races a match.
 */
#include "OWidgets/CTransportStatusBinding.h"

#include "core/CEvent.h"

#include <QCoreApplication>

CTransportStatusEvent::CTransportStatusEvent(const CParmValue& value)
    : QEvent(QEvent::Type(kType)), m_value(value)
{
}

CTransportStatusBinding::CTransportStatusBinding(int parmId, const CIndex& index, QObject* widget)
    : m_parmId(parmId), m_widget(widget), m_index(index)
{
}

// No delivery may reach a half-destroyed binding.
CTransportStatusBinding::~CTransportStatusBinding() { UnregisterAll(); }

CIndex CTransportStatusBinding::GetIndex() const
{
    std::lock_guard<std::mutex> lock(m_indexMutex);
    return m_index;
}

void CTransportStatusBinding::SetIndex(const CIndex& index)
{
    std::lock_guard<std::mutex> lock(m_indexMutex);
    m_index = index;
}

bool CTransportStatusBinding::GetMatchingValue(const CEvent& event, CParmValue& value) const
{
    if (event.GetClass() != kEventClassParmChanged)
        return false;
    CParmClientIndex changed;
    // Any read that fails, or any mismatch, means the event is not for this binding.
    if (GetIndexParameter(kEventParmIndex, event, changed) != kStatusOk)
        return false;
    // Compared as plain indexes: the changing client does not matter.
    if (changed != GetIndex())
        return false;
    int parmId = -1;
    if (GetIntParameter(kEventParmParmId, event, parmId) != kStatusOk || parmId != m_parmId)
        return false;
    return GetValueParameter(kEventParmValue, event, value) == kStatusOk;
}

void CTransportStatusBinding::OnEvent(const CRefHandle<CEvent>& event)
{
    CParmValue value;
    // A null handle or a non-matching event posts nothing; each match posts an event of its own,
    // which Qt owns once it is posted.
    if (event && GetMatchingValue(*event, value))
        QCoreApplication::postEvent(m_widget, new CTransportStatusEvent(value));
}

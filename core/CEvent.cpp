/*
 * Builds each event in one block: the CEvent fields, then the parameter table at the next
 * CEventParameter-aligned offset, then each parameter's data copy rounded up to four bytes.
 * MakeEvent checks the requests, sizes the block with BlockSize, constructs the event in place,
 * and has InitParameter copy each request and point its table entry at the copy. A parameter
 * flagged as holding an object keeps a reference on the CRefCount* in its first bytes;
 * SetParameter releases it when replacing it, and the destructor releases it at the end.
 */
#include "core/CEvent.h"

#include <new>

namespace {

const CEventParameter kNoParameter{};

CRefCount* ObjectIn(const void* data)
{
    CRefCount* object = nullptr;
    // The pointer may sit at any alignment in the data bytes, so it is copied out rather than read
    // through a cast.
    std::memcpy(&object, data, sizeof object);
    return object;
}

bool IsWellFormed(const CEventParameter& request)
{
    if (request.size < 0)
        return false;
    if (request.size > 0 && request.data == nullptr)
        return false;
    return !request.holdsRefObject || request.size >= static_cast<int>(sizeof(CRefCount*));
}

// The parameter table follows the event's own fields; the data follow the table.
constexpr std::size_t TableOffset()
{
    constexpr std::size_t align = alignof(CEventParameter);
    // Rounds up to the alignment: 36 with an alignment of 8 gives 43 / 8 * 8 = 40.
    return (sizeof(CEvent) + align - 1) / align * align;
}

} // namespace

std::size_t CEvent::BlockSize(int count, const CEventParameter* requests)
{
    std::size_t data = 0;
    for (int i = 0; i < count; ++i)
        data += static_cast<std::size_t>(RoundedSize(requests[i].size));
    // Two requests of 4 and 5 bytes add 4 + 8 = 12 data bytes after a table of two entries.
    return TableOffset() + static_cast<std::size_t>(count) * sizeof(CEventParameter) + data;
}

CEvent::CEvent(int eventClass, int eventId, int count)
    : m_parameters(reinterpret_cast<CEventParameter*>(reinterpret_cast<unsigned char*>(this) + TableOffset())),
      m_count(count), m_class(eventClass), m_id(eventId)
{
    // The table lies in raw memory from operator new, so each entry is constructed before
    // InitParameter fills it.
    for (int i = 0; i < count; ++i)
        new (&m_parameters[i]) CEventParameter();
}

CEvent::~CEvent()
{
    for (int i = 0; i < m_count; ++i) {
        const CEventParameter& parameter = m_parameters[i];
        if (parameter.holdsRefObject)
            if (CRefCount* object = ObjectIn(parameter.data))
                object->Release();
    }
}

void CEvent::operator delete(void* block)
{
    ::operator delete(block);
}

void CEvent::InitParameter(int index, const CEventParameter& request, unsigned char* data)
{
    CEventParameter& parameter = m_parameters[index];
    parameter.id = request.id;
    parameter.size = request.size;
    parameter.data = data;
    parameter.holdsRefObject = request.holdsRefObject;
    // A zero-size request copies nothing, and its data points where the next parameter's bytes
    // begin.
    if (request.size > 0)
        std::memcpy(data, request.data, static_cast<std::size_t>(request.size));
    if (request.holdsRefObject)
        if (CRefCount* object = ObjectIn(data))
            object->AddRef();
}

int CEvent::GetParameter(CEventParameter& request) const
{
    for (int i = 0; i < m_count; ++i) {
        if (m_parameters[i].id == request.id) {
            request = m_parameters[i];
            return kStatusOk;
        }
    }
    request = kNoParameter;
    return kStatusAbsent;
}

int CEvent::SetParameter(const CEventParameter& request)
{
    for (int i = 0; i < m_count; ++i) {
        CEventParameter& parameter = m_parameters[i];
        if (parameter.id != request.id)
            continue;
        // Only a size up to the stored one fits the bytes reserved at creation; a smaller request
        // overwrites just the leading bytes, and the stored size stays.
        if (!IsWellFormed(request) || request.size > parameter.size
            || request.holdsRefObject != parameter.holdsRefObject)
            return kStatusFailed;
        // The old object is read before the copy overwrites it, and released only after the new
        // one is referenced, so setting the same object again never drops its count to zero in
        // between.
        CRefCount* old = parameter.holdsRefObject ? ObjectIn(parameter.data) : nullptr;
        if (request.holdsRefObject)
            if (CRefCount* object = ObjectIn(request.data))
                object->AddRef();
        if (request.size > 0)
            std::memcpy(const_cast<void*>(parameter.data), request.data, static_cast<std::size_t>(request.size));
        if (old)
            old->Release();
        return kStatusOk;
    }
    return kStatusAbsent;
}

CRefHandle<CEvent> MakeEvent(int eventClass, int eventId, int count, const CEventParameter* requests)
{
    // A negative count, or a positive count with no requests, also gives a null handle.
    if (count < 0 || (count > 0 && requests == nullptr))
        return {};
    for (int i = 0; i < count; ++i)
        if (!IsWellFormed(requests[i]))
            return {};
    void* block = ::operator new(CEvent::BlockSize(count, requests));
    auto* event = new (block) CEvent(eventClass, eventId, count);
    // Data begins right after the last table entry, matching the layout BlockSize reserved.
    auto* data = reinterpret_cast<unsigned char*>(event->m_parameters + count);
    for (int i = 0; i < count; ++i) {
        event->InitParameter(i, requests[i], data);
        data += CEvent::RoundedSize(requests[i].size);
    }
    return CRefHandle<CEvent>(event);
}

CRefHandle<CEvent> MakeEvent(int eventClass, int eventId)
{
    return MakeEvent(eventClass, eventId, 0, nullptr);
}

CRefHandle<CEvent> MakeEvent(int eventClass, int eventId, const CEventParameter& first)
{
    return MakeEvent(eventClass, eventId, 1, &first);
}

CRefHandle<CEvent> MakeEvent(int eventClass, int eventId, const CEventParameter& first,
                             const CEventParameter& second)
{
    const CEventParameter requests[] = {first, second};
    return MakeEvent(eventClass, eventId, 2, requests);
}

CRefHandle<CEvent> MakeEvent(int eventClass, int eventId, const CEventParameter& first,
                             const CEventParameter& second, const CEventParameter& third)
{
    const CEventParameter requests[] = {first, second, third};
    return MakeEvent(eventClass, eventId, 3, requests);
}

int GetIntParameter(int id, const CEvent& event, int& out)
{
    // Goes through the generic record copy, so a parameter larger than an int yields only its
    // leading bytes.
    return GetRecordParameter(id, event, out);
}

int GetInt64Parameter(int id, const CEvent& event, std::uint64_t& out)
{
    return GetRecordParameter(id, event, out);
}

int GetPointerParameter(int id, const CEvent& event, const void*& out)
{
    // A zero-size request only names the id; GetParameter replaces it with the event's own entry.
    CEventParameter request(id, 0, nullptr);
    const int result = event.GetParameter(request);
    if (result == kStatusOk)
        out = request.data;
    return result;
}

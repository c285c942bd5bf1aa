#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/CRefCount.h"
#include "core/CRefHandle.h"
#include "core/PortingStatus.h"

// Event classes: the contract between producers and receivers.
inline constexpr int kEventClassNone = 0;
inline constexpr int kEventClassParmChanged = 1;
inline constexpr int kEventClassTick = 2;
inline constexpr int kEventClassMidi = 3;
inline constexpr int kEventClassCount = 4;
// Register and unregister for every class at once.
inline constexpr int kEventClassAll = 4;

// Parameter ids of the classes.
inline constexpr int kEventParmParmId = 100;     // class 1: the parameter id (int)
inline constexpr int kEventParmIndex = 101;      // class 1: the changed element's index with the client id
inline constexpr int kEventParmValue = 102;      // class 1: the new value
inline constexpr int kEventParmTickTime = 300;   // class 2: the time the tick was made (uint64, us)
inline constexpr int kEventParmMidiKind = 400;   // class 3: the kind below (int)
inline constexpr int kEventParmMidiRecord = 401; // class 3: the MIDI message record
inline constexpr int kEventParmMidiBytes = 402;  // class 3, system exclusive only: the message bytes

// Kinds of class-3 events (parameter 400).
enum EMidiEventKind : int {
    kMidiNoteOn = 0,
    kMidiNoteOff = 1,
    kMidiPolyPressure = 2,
    kMidiControlChange = 3,
    kMidiProgramChange = 4,
    kMidiChannelPressure = 5,
    kMidiPitchBend = 6,
    kMidiSystemExclusive = 7,
    kMidiSystemCommon = 8,
    kMidiRealTime = 9,
    kMidiPortNotice = 10,
    kMidiPortClosed = 11,
};

// One parameter of an event. As a request it names the source bytes to copy;
// as an answer its data points at the event's own copy.
struct CEventParameter
{
    int id = -1;
    int size = 0;
    const void* data = nullptr;
    // The first pointer-sized bytes of the data are a CRefCount* on which the
    // event holds a reference while it exists.
    bool holdsRefObject = false;

    CEventParameter() = default;
    CEventParameter(int parmId, int parmSize, const void* source, bool holdsObject = false)
        : id(parmId), size(parmSize), data(source), holdsRefObject(holdsObject)
    {
    }
    // A request for a plain value: its bytes, its size.
    template <class T>
        requires std::is_trivially_copyable_v<T>
    static CEventParameter Of(int parmId, const T& value)
    {
        return CEventParameter(parmId, static_cast<int>(sizeof(T)), &value);
    }
};

// A counted event: class, id and parameters, all in one allocation. Events are
// not written after they are made, so any thread may read them without a lock.
class CEvent : public CRefCount
{
public:
    ~CEvent() override;

    // Overwrites the data of the parameter with the request's id. 0; -1 when
    // absent; -2 when the request is larger than the stored parameter or holds
    // an object where the stored one does not (or the other way round).
    virtual int SetParameter(const CEventParameter& request);
    // Fills the request with the first parameter of its id: 0; else the request
    // becomes {-1, 0, null, false} and the result is -1.
    virtual int GetParameter(CEventParameter& request) const;
    // The record at `index`: 0; past the end {-1, 0, null, false} and -1.
    // Inline: the MIDI event reader (link/SysExEvent) walks every MIDI event's parameters with it.
    int GetParameterAt(int index, CEventParameter& out) const
    {
        if (index < 0 || index >= m_count) {
            out = CEventParameter();
            return kStatusAbsent;
        }
        out = m_parameters[index];
        return kStatusOk;
    }

    int GetClass() const noexcept { return m_class; }
    int GetId() const noexcept { return m_id; }
    int GetParameterCount() const noexcept { return m_count; }

    // The block is allocated whole by MakeEvent and freed whole here.
    static void operator delete(void* block);

    static std::size_t BlockSize(int count, const CEventParameter* requests);
    static int RoundedSize(int size) { return (size + 3) & ~3; }

private:
    friend CRefHandle<CEvent> MakeEvent(int eventClass, int eventId, int count,
                                        const CEventParameter* requests);

    CEvent(int eventClass, int eventId, int count);
    void InitParameter(int index, const CEventParameter& request, unsigned char* data);

    CEventParameter* m_parameters;
    int m_count;
    int m_class;
    int m_id;
};

// Makes an event holding copies of the requests' bytes, in order. The handle
// holds the first reference; it is null when a request is malformed (negative
// size, missing data, or an object flag on fewer bytes than a pointer).
CRefHandle<CEvent> MakeEvent(int eventClass, int eventId, int count, const CEventParameter* requests);
CRefHandle<CEvent> MakeEvent(int eventClass, int eventId);
CRefHandle<CEvent> MakeEvent(int eventClass, int eventId, const CEventParameter& first);
CRefHandle<CEvent> MakeEvent(int eventClass, int eventId, const CEventParameter& first,
                             const CEventParameter& second);
CRefHandle<CEvent> MakeEvent(int eventClass, int eventId, const CEventParameter& first,
                             const CEventParameter& second, const CEventParameter& third);

// Typed getters: 0 with the value copied out; -1 when the event has no such
// parameter; -2 when the parameter is smaller than the type. `out` is left as it
// was unless the result is 0.
int GetIntParameter(int id, const CEvent& event, int& out);
int GetInt64Parameter(int id, const CEvent& event, std::uint64_t& out);
// The pointer to the data inside the event: valid while the event is held.
int GetPointerParameter(int id, const CEvent& event, const void*& out);

// A plain record (such as the MIDI message record) copied out.
template <class T>
    requires std::is_trivially_copyable_v<T>
int GetRecordParameter(int id, const CEvent& event, T& out)
{
    CEventParameter request(id, 0, nullptr);
    if (event.GetParameter(request) != kStatusOk)
        return kStatusAbsent;
    if (request.size < static_cast<int>(sizeof(T)))
        return kStatusFailed;
    std::memcpy(&out, request.data, sizeof(T));
    return kStatusOk;
}

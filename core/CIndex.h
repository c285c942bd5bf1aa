#pragma once

#include <cstddef>
#include <cstdint>

class CEvent;

// An element index of up to three components, and also the dimension sizes of
// a parameter. Components beyond the count do not matter.
class CIndex
{
public:
    static constexpr int kMaxComponents = 3;

    CIndex() = default;
    explicit CIndex(std::uint16_t first) : m_components{first, 0, 0}, m_count(1) {}
    CIndex(std::uint16_t first, std::uint16_t second) : m_components{first, second, 0}, m_count(2) {}
    CIndex(std::uint16_t first, std::uint16_t second, std::uint16_t third)
        : m_components{first, second, third}, m_count(3)
    {
    }
    virtual ~CIndex() = default;
    CIndex(const CIndex&) = default;
    CIndex& operator=(const CIndex&) = default;

    // 0 for a plain index; the id of the client that made a change otherwise.
    virtual std::uint8_t GetClientId() const { return 0; }

    int GetCount() const noexcept { return m_count; }
    // Clamped to 0..3.
    void SetCount(int count) noexcept { m_count = static_cast<std::uint8_t>(count < 0 ? 0 : count > 3 ? 3 : count); }
    // 0 for i outside 0..2.
    std::uint16_t GetComponent(int i) const noexcept { return i >= 0 && i < kMaxComponents ? m_components[i] : 0; }
    void SetComponent(int i, std::uint16_t value) noexcept
    {
        if (i >= 0 && i < kMaxComponents)
            m_components[i] = value;
    }

    // The same count and the same first `count` components.
    bool operator==(const CIndex& other) const noexcept;

private:
    std::uint16_t m_components[kMaxComponents] = {0, 0, 0};
    std::uint8_t m_count = 0;
};

// An index that also names the client making a change, so that a window can
// recognise, and skip, the change events it caused itself.
class CParmClientIndex : public CIndex
{
public:
    CParmClientIndex() = default;
    CParmClientIndex(const CIndex& index, std::uint8_t clientId) : CIndex(index), m_clientId(clientId) {}

    std::uint8_t GetClientId() const override { return m_clientId; }
    void SetClientId(std::uint8_t clientId) noexcept { m_clientId = clientId; }

private:
    std::uint8_t m_clientId = 0;
};

// The element number, row-major with the last component varying fastest, over
// the index's own component count. A count of 0 gives element 0.
std::size_t FlattenIndex(const CIndex& index, const CIndex& sizes);
// Whether the index has exactly the dimensions' count and every component is
// below its size.
bool IsIndexInside(const CIndex& index, const CIndex& sizes);

// An index as the bytes of a change event's parameter 101.
struct SIndexRecord
{
    std::uint16_t components[CIndex::kMaxComponents];
    std::uint8_t count;
    std::uint8_t clientId;
};
SIndexRecord ToRecord(const CIndex& index);
// The index of a parameter of the event (101), with its client id: 0; -1 when
// absent; -2 when the parameter is too small.
int GetIndexParameter(int id, const CEvent& event, CParmClientIndex& out);

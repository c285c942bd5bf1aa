/*
 * Tests for intrusive reference counting and for CEvent's parameter storage. A CRefHandle adds a
 * reference when it takes or copies a pointer to a CRefCount object, and the object is deleted
 * when the last handle lets go. MakeEvent copies each CEventParameter's bytes into the event's own
 * block, after the parameter table. Parameters are then read by id or by index, or replaced by
 * SetParameter, and the size checks refuse values that do not fit. A parameter flagged as holding
 * a counted object adds a reference to that object for as long as the event lives.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/CEvent.h"
#include "core/CRefWString.h"

namespace {

// Counts its own destruction in a caller-owned atomic, so a test can see whether and how often the
// last release deleted it.
class Counted : public CRefCount
{
public:
    explicit Counted(std::atomic<int>& deleted) : m_deleted(deleted) {}
    ~Counted() override { m_deleted.fetch_add(1); }

private:
    // A reference, so the counter must outlive every Counted that uses it.
    std::atomic<int>& m_deleted;
};

// Byte distance between two addresses, used to check where the parameter data lie.
std::ptrdiff_t Offset(const void* from, const void* to)
{
    return static_cast<const unsigned char*>(to) - static_cast<const unsigned char*>(from);
}

} // namespace

TEST(CRefHandle, CountsCopiesAssignmentsAndDeletesOnTheLastRelease)
{
    std::atomic<int> deleted{0};
    auto* raw = new Counted(deleted);
    // A new object starts at 0; only the first handle brings the count to 1.
    EXPECT_EQ(raw->GetRefCount(), 0);
    {
        CRefHandle<Counted> first(raw);
        EXPECT_EQ(raw->GetRefCount(), 1);
        CRefHandle<Counted> second = first;
        EXPECT_EQ(raw->GetRefCount(), 2);
        // Assigning a handle that already holds the same object, or assigning a handle to itself,
        // must not release the object first.
        second = first; // the same object: nothing changes
        second = second;
        EXPECT_EQ(raw->GetRefCount(), 2);
        CRefHandle<CRefCount> base = first; // to a base class
        EXPECT_EQ(raw->GetRefCount(), 3);
        // A move transfers the reference without touching the count and leaves the source empty.
        CRefHandle<Counted> moved = std::move(second);
        EXPECT_EQ(raw->GetRefCount(), 3);
        EXPECT_FALSE(second);
        std::atomic<int> otherDeleted{0};
        // Taking a new object releases raw once, from 3 to 2; setting the handle to null then
        // drops the other object's only reference, so it is deleted.
        moved = CRefHandle<Counted>(new Counted(otherDeleted));
        EXPECT_EQ(raw->GetRefCount(), 2);
        moved = nullptr;
        EXPECT_EQ(otherDeleted.load(), 1);
        EXPECT_EQ(deleted.load(), 0);
    }
    EXPECT_EQ(deleted.load(), 1);
}

TEST(CRefHandle, ConcurrentCopiesDeleteExactlyOnce)
{
    std::atomic<int> deleted{0};
    {
        CRefHandle<Counted> shared(new Counted(deleted));
        std::vector<std::thread> threads;
        // Four threads each take and drop two references 20000 times, one of them from the raw
        // pointer; afterwards the count must be back at 1 and the object deleted only once.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([shared] {
                for (int i = 0; i < 20000; ++i) {
                    CRefHandle<Counted> copy = shared;
                    CRefHandle<Counted> again(copy.Get());
                }
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(shared->GetRefCount(), 1);
    }
    EXPECT_EQ(deleted.load(), 1);
}

TEST(CEvent, WithoutParametersAnswersEveryLookUpWithMinusOne)
{
    const CRefHandle<CEvent> event = MakeEvent(kEventClassTick, 0);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->GetRefCount(), 1);
    EXPECT_EQ(event->GetClass(), kEventClassTick);
    EXPECT_EQ(event->GetParameterCount(), 0);
    // The request starts with non-default values, so the checks below show that a failed look-up
    // resets every field.
    CEventParameter request(300, 8, &event, true);
    EXPECT_EQ(event->GetParameter(request), -1);
    EXPECT_EQ(request.id, -1);
    EXPECT_EQ(request.size, 0);
    EXPECT_EQ(request.data, nullptr);
    EXPECT_FALSE(request.holdsRefObject);
    CEventParameter at(5, 5, &event);
    EXPECT_EQ(event->GetParameterAt(0, at), -1);
    EXPECT_EQ(at.id, -1);
}

TEST(CEvent, LaysParametersOutOnFourByteBoundariesInOneBlock)
{
    const unsigned char one[1] = {0x11};
    const unsigned char four[4] = {1, 2, 3, 4};
    const unsigned char six[6] = {9, 8, 7, 6, 5, 4};
    // Sizes 1, 4 and 6 round up to multiples of four, giving 4 + 4 + 8 bytes of data on top of
    // three table entries, so the data start at offsets 0, 4 and 8.
    const CEventParameter requests[] = {{1, 1, one}, {2, 4, four}, {3, 6, six}};
    EXPECT_EQ(CEvent::BlockSize(3, requests) - CEvent::BlockSize(0, nullptr),
              3 * sizeof(CEventParameter) + 4 + 4 + 8);

    const CRefHandle<CEvent> event = MakeEvent(kEventClassMidi, 0, 3, requests);
    std::array<CEventParameter, 3> found;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(event->GetParameterAt(i, found[static_cast<std::size_t>(i)]), 0);
        EXPECT_EQ(found[static_cast<std::size_t>(i)].id, i + 1);
        EXPECT_EQ(found[static_cast<std::size_t>(i)].size, requests[i].size);
    }
    EXPECT_EQ(Offset(found[0].data, found[1].data), 4);
    EXPECT_EQ(Offset(found[0].data, found[2].data), 8);
    // The data sit inside the event's own block, after its parameter table.
    EXPECT_GE(Offset(event.Get(), found[0].data), static_cast<std::ptrdiff_t>(3 * sizeof(CEventParameter)));
    EXPECT_EQ(std::memcmp(found[2].data, six, 6), 0);
}

TEST(CEvent, FindsTheFirstOfTwoParametersWithTheSameId)
{
    // Both parameters use id 400, and the look-up by id must return the first, so value is 1.
    const int first = 1, second = 2;
    const CRefHandle<CEvent> event =
        MakeEvent(kEventClassMidi, 0, CEventParameter::Of(400, first), CEventParameter::Of(400, second));
    int value = 0;
    EXPECT_EQ(GetIntParameter(400, *event, value), 0);
    EXPECT_EQ(value, 1);
}

TEST(CEvent, HoldsItsOwnCopyOfTheSourceBytes)
{
    std::vector<unsigned char> message = {0xF0, 0x41, 0x10, 0x00, 0xF7};
    const int kind = kMidiSystemExclusive;
    const CRefHandle<CEvent> event =
        MakeEvent(kEventClassMidi, 0, CEventParameter::Of(kEventParmMidiKind, kind),
                  CEventParameter(kEventParmMidiBytes, static_cast<int>(message.size()), message.data()));
    std::fill(message.begin(), message.end(), 0); // the producer reuses its buffer at once
    const void* bytes = nullptr;
    // The pointer refers into the event's copy, which still holds the original bytes.
    ASSERT_EQ(GetPointerParameter(kEventParmMidiBytes, *event, bytes), 0);
    const std::vector<unsigned char> expected = {0xF0, 0x41, 0x10, 0x00, 0xF7};
    EXPECT_EQ(std::memcmp(bytes, expected.data(), expected.size()), 0);
}

TEST(CEvent, KeepsACountedObjectAliveUntilTheEventGoes)
{
    CRefHandle<CRefWString> text = CRefWString::Create(u"Overload");
    const CRefWString* raw = text.Get();
    const CRefCount* object = raw;
    CRefHandle<CEvent> event = MakeEvent(kEventClassParmChanged, 0,
                                         CEventParameter(7, sizeof object, &object, true));
    EXPECT_EQ(raw->GetRefCount(), 2);
    text = nullptr; // every other handle gone
    EXPECT_EQ(raw->GetRefCount(), 1);
    const void* data = nullptr;
    ASSERT_EQ(GetPointerParameter(7, *event, data), 0);
    const CRefWString* stored = nullptr;
    // The parameter data hold the pointer value, which is copied out byte by byte.
    std::memcpy(&stored, data, sizeof stored);
    EXPECT_EQ(stored->GetString(), u"Overload");
    event = nullptr; // ASan reports a leak if the event did not release it
}

TEST(CEvent, TypedGettersRefuseParametersTooSmallForTheirType)
{
    const std::int16_t shortValue = 5;
    const int intValue = 0x12345678;
    const std::uint64_t time = 0x1122334455667788ull;
    const CRefHandle<CEvent> event =
        MakeEvent(kEventClassTick, 0, CEventParameter::Of(1, shortValue), CEventParameter::Of(2, intValue),
                  CEventParameter::Of(300, time));
    struct Case {
        int id;
        bool asInt64;
        int expected;
    };
    // Id 1 holds two bytes, too few for an int, so it gives -2. Id 2 holds four bytes: enough for
    // an int, too few for 64 bits. Id 300 holds eight bytes and serves both types. The missing id
    // 9 gives -1.
    const Case cases[] = {
        {1, false, -2}, {2, false, 0}, {300, false, 0}, {2, true, -2}, {300, true, 0}, {9, false, -1}, {9, true, -1},
    };
    for (const Case& c : cases) {
        int asInt = -7;
        std::uint64_t asInt64 = 7;
        const int result = c.asInt64 ? GetInt64Parameter(c.id, *event, asInt64) : GetIntParameter(c.id, *event, asInt);
        EXPECT_EQ(result, c.expected) << "id " << c.id << (c.asInt64 ? " as int64" : " as int");
        // On any failure the output variable keeps its earlier value.
        if (c.expected != 0) {
            EXPECT_EQ(asInt, -7); // left as it was
            EXPECT_EQ(asInt64, 7u);
        }
    }
    int value = 0;
    GetIntParameter(2, *event, value);
    EXPECT_EQ(value, intValue);
    std::uint64_t readTime = 0;
    GetInt64Parameter(300, *event, readTime);
    EXPECT_EQ(readTime, time);

    struct Record {
        std::uint8_t bytes[24];
    };
    Record record{};
    // A 24-byte record cannot be read from an 8-byte parameter.
    EXPECT_EQ(GetRecordParameter(300, *event, record), -2);
}

TEST(CEvent, SetParameterRefusesWhatDoesNotFitTheStoredParameter)
{
    std::atomic<int> deleted{0};
    auto* oldObject = new Counted(deleted);
    CRefHandle<Counted> keepOld(oldObject);
    const CRefCount* oldPointer = oldObject;
    const int number = 1;
    const CRefHandle<CEvent> event = MakeEvent(kEventClassMidi, 0, CEventParameter::Of(1, number),
                                               CEventParameter(2, sizeof oldPointer, &oldPointer, true));
    // One reference from keepOld and one from the event's flagged parameter.
    EXPECT_EQ(oldObject->GetRefCount(), 2);

    const std::uint64_t tooLarge = 1;
    // An 8-byte value into the 4-byte slot, or a counted-object flag on a plain parameter, is
    // refused with -2; an unknown id gives -1.
    EXPECT_EQ(event->SetParameter(CEventParameter::Of(1, tooLarge)), -2);
    EXPECT_EQ(event->SetParameter(CEventParameter(1, sizeof oldPointer, &oldPointer, true)), -2);
    EXPECT_EQ(event->SetParameter(CEventParameter::Of(9, number)), -1);
    const int other = 42;
    EXPECT_EQ(event->SetParameter(CEventParameter::Of(1, other)), 0);
    int value = 0;
    GetIntParameter(1, *event, value);
    EXPECT_EQ(value, 42);

    std::atomic<int> newDeleted{0};
    CRefHandle<Counted> keepNew(new Counted(newDeleted));
    const CRefCount* newPointer = keepNew.Get();
    // Replacing a counted pointer releases the old object, from 2 to 1, and takes a reference to
    // the new one, from 1 to 2.
    EXPECT_EQ(event->SetParameter(CEventParameter(2, sizeof newPointer, &newPointer, true)), 0);
    EXPECT_EQ(oldObject->GetRefCount(), 1);
    EXPECT_EQ(keepNew->GetRefCount(), 2);
}

TEST(CEvent, MalformedRequestsMakeNoEvent)
{
    const int value = 1;
    // A negative size, null data with a non-zero size, or a counted-object flag with a size of 2
    // makes no event; a size of 0 with null data is accepted.
    EXPECT_FALSE(MakeEvent(1, 0, CEventParameter(1, -4, &value)));
    EXPECT_FALSE(MakeEvent(1, 0, CEventParameter(1, 4, nullptr)));
    EXPECT_FALSE(MakeEvent(1, 0, CEventParameter(1, 2, &value, true)));
    EXPECT_TRUE(MakeEvent(1, 0, CEventParameter(1, 0, nullptr)));
}

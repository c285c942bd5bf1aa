/*
 * Tests CParm, a typed parameter whose values sit in an array of up to three dimensions set by its
 * descriptor, along with how it announces changes and the process-wide CParmRegistry. Setters
 * answer 0 for a change, 1 for an equal value and -2 for a refusal. They announce every accepted
 * value through the parameter's CEventGenerator, which the tests replace with recording,
 * lock-watching and broadcasting ones. Values also map to and from a normalized scale running from
 * -1,000,000 to about 1,000,000, and format as text with singular and plural labels. Two tests run
 * a second thread on the same parameter to show that reads are never torn and that announcements
 * happen with the lock released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "core/CBlockingEventQueue.h"
#include "core/CEventQueueList.h"
#include "core/CParm.h"
#include "core/CParmFactory.h"
#include "core/CParmRegistry.h"
#include "tests/support/RecordingEventGenerator.h"
#include "tests/support/RecordingReceiver.h"

namespace {

// Parameter id 40, which announcements carry; sizes give the index dimensions and are empty for a
// single value.
CParmDescriptor IntDescriptor(int minimum, int maximum, int defaultValue, const CIndex& sizes = CIndex(),
                              const CParmLabelList& labels = CParmLabelList::Empty())
{
    return CParmDescriptor(40, "Int", CParmValue(minimum), CParmValue(maximum), CParmValue(defaultValue), sizes,
                           labels);
}

CParmDescriptor DoubleDescriptor(double minimum, double maximum, double defaultValue,
                                 const CParmLabelList& labels = CParmLabelList::Empty())
{
    return CParmDescriptor(41, "Double", CParmValue(minimum), CParmValue(maximum), CParmValue(defaultValue),
                           CIndex(), labels);
}

CParmDescriptor BoolDescriptor(const CParmLabelList& labels = CParmLabelList::Empty())
{
    return CParmDescriptor(42, "Bool", CParmValue(false), CParmValue(true), CParmValue(false), CIndex(), labels);
}

// A null handle shows as "<null>" so a missing text is told apart from an empty one.
std::u16string Formatted(const CParm& parm, const CIndex& index = CIndex())
{
    CRefHandle<CRefWString> text;
    parm.FormatValue(text, index);
    return text ? text->GetString() : u"<null>";
}

} // namespace

TEST(CParm, SettersAnswerOneWhenEqualZeroWhenChangedAndAnnounceEitherWay)
{
    auto generator = RecordingEventGenerator::Create();
    CParm parm(IntDescriptor(0, 100, 7, CIndex(2)), generator);
    // Index (1) with client id 5; a plain CIndex carries client 0.
    const CParmClientIndex client(CIndex(1), 5);
    // 7 is the default, so this value is equal and answers 1, yet it is still announced.
    EXPECT_EQ(parm.SetInt(client, 7), 1);
    EXPECT_EQ(parm.SetInt(client, 8), 0);
    EXPECT_EQ(parm.SetValue(CIndex(0), CParmValue(7)), 1);
    EXPECT_EQ(parm.GetInt(CIndex(1)), 8);
    EXPECT_EQ(parm.GetInt(CIndex(0)), 7);
    const auto announced = generator->Announcements();
    // Three calls give three announcements, the equal value included.
    ASSERT_EQ(announced.size(), 3u);
    EXPECT_EQ(announced[0].parmId, 40);
    EXPECT_EQ(announced[0].index.clientId, 5);
    EXPECT_EQ(announced[0].index.components[0], 1);
    EXPECT_EQ(announced[1].value.GetInt(), 8);
    EXPECT_EQ(announced[2].index.clientId, 0);
}

TEST(CParm, EveryTypeSetsAndReadsBack)
{
    CParm number(DoubleDescriptor(0, 10, 1.5), {});
    EXPECT_DOUBLE_EQ(number.GetDouble(CIndex()), 1.5);
    EXPECT_EQ(number.SetDouble(CIndex(), 2.25), 0);
    EXPECT_DOUBLE_EQ(number.GetValue(CIndex()).GetDouble(), 2.25);

    CParm flag(BoolDescriptor(), {});
    // The default is false, so the first true changes it and the second is equal.
    EXPECT_EQ(flag.SetBool(CIndex(), true), 0);
    EXPECT_EQ(flag.SetBool(CIndex(), true), 1);
    EXPECT_TRUE(flag.GetBool(CIndex()));

    const auto initial = CRefWString::Create(u"Init");
    CParm text(CParmDescriptor(43, "Text", CParmValue(), CParmValue(), CParmValue(initial)), {});
    EXPECT_EQ(text.GetString(CIndex()), initial);
    const auto same = CRefWString::Create(u"Init");
    EXPECT_EQ(text.SetString(CIndex(), same), 0); // equal text, another object: changed
    EXPECT_EQ(text.SetString(CIndex(), same), 1);
    EXPECT_EQ(Formatted(text), u"Init");
    // Strings cannot be added and have no place on the normalized scale, which answers 0 for them.
    EXPECT_EQ(text.AddValue(CIndex(), CParmValue(same)), -2);
    EXPECT_EQ(text.GetNormalizedValue(CIndex()), 0);
}

TEST(CParm, RefusesValuesOfAnotherType)
{
    auto generator = RecordingEventGenerator::Create();
    CParm parm(IntDescriptor(0, 100, 7), generator);
    EXPECT_EQ(parm.SetValue(CIndex(), CParmValue(3.5)), -2);
    EXPECT_EQ(parm.SetDouble(CIndex(), 3.5), -2);
    EXPECT_EQ(parm.AddValue(CIndex(), CParmValue(true)), -2);
    EXPECT_EQ(parm.GetInt(CIndex()), 7);
    // A refused value is not announced.
    EXPECT_EQ(generator->Count(), 0u);
}

TEST(CParm, StoresValuesOutsideItsLimitsAndSaturatesIntAddition)
{
    // Values are not clamped to minimum..maximum; only int addition saturates
    // at the int limits and the normalized scale at its ends.
    CParm parm(IntDescriptor(10, 200, 10), {});
    EXPECT_EQ(parm.SetInt(CIndex(), 500), 0);
    EXPECT_EQ(parm.GetInt(CIndex()), 500);
    EXPECT_EQ(parm.GetNormalizedValue(CIndex()), 4'157'897); // (490 / 190) x 2000001 - 1000000
    parm.SetInt(CIndex(), 2147483640);
    // 2147483640 + 10 would pass INT_MAX; the sum stops there and still counts as a change.
    EXPECT_EQ(parm.AddValue(CIndex(), CParmValue(10)), 0);
    EXPECT_EQ(parm.GetInt(CIndex()), INT_MAX);
    parm.SetInt(CIndex(), INT_MIN + 3);
    // INT_MIN + 3 - 10 stops at INT_MIN.
    parm.AddValue(CIndex(), CParmValue(-10));
    EXPECT_EQ(parm.GetInt(CIndex()), INT_MIN);
    // Far outside the range, the scale still gives an int rather than overflowing.
    EXPECT_EQ(parm.GetNormalizedValue(CIndex()), INT_MIN);

    CParm number(DoubleDescriptor(0, 4.3, 0), {});
    // Doubles are not clamped either: -1 lies below the minimum of 0.
    EXPECT_EQ(number.SetDouble(CIndex(), -1.0), 0);
    EXPECT_DOUBLE_EQ(number.GetDouble(CIndex()), -1.0);
    number.AddValue(CIndex(), CParmValue(0.5));
    EXPECT_DOUBLE_EQ(number.GetDouble(CIndex()), -0.5);
}

TEST(CParm, NormalizedScaleOfAnIntParameterBothWays)
{
    CParm parm(IntDescriptor(10, 200, 10), {});
    struct Case {
        int normalized;
        int value;
    };
    // On 10..200 the scale's middle, 0, gives 105, halfway along.
    for (const Case c : {Case{1'000'000, 200}, Case{0, 105}, Case{-1'000'000, 10}}) {
        parm.SetNormalizedValue(CIndex(), c.normalized);
        EXPECT_EQ(parm.GetInt(CIndex()), c.value) << c.normalized;
    }
    parm.SetInt(CIndex(), 10);
    EXPECT_EQ(parm.GetNormalizedValue(CIndex()), -1'000'000);
    parm.SetInt(CIndex(), 200);
    // The int scale spans 2,000,001 units, so the maximum lands one past 1,000,000: (190 / 190) x
    // 2000001 - 1000000.
    EXPECT_EQ(parm.GetNormalizedValue(CIndex()), 1'000'001);
    // Every int value maps back to itself.
    for (int value = 10; value <= 200; ++value) {
        parm.SetInt(CIndex(), value);
        const int normalized = parm.GetNormalizedValue(CIndex());
        parm.SetNormalizedValue(CIndex(), normalized);
        EXPECT_EQ(parm.GetInt(CIndex()), value);
    }
}

TEST(CParm, NormalizedScaleOfDoubleAndBoolParameters)
{
    CParm number(DoubleDescriptor(0, 4.3, 0), {});
    number.SetNormalizedValue(CIndex(), 0);
    EXPECT_NEAR(number.GetDouble(CIndex()), 2.1499999946, 1e-9);
    number.SetDouble(CIndex(), 4.3);
    // Unlike an int, a double at its maximum gives exactly 1,000,000.
    EXPECT_EQ(number.GetNormalizedValue(CIndex()), 1'000'000);
    number.SetDouble(CIndex(), 0);
    EXPECT_EQ(number.GetNormalizedValue(CIndex()), -1'000'000);

    CParm flag(BoolDescriptor(), {});
    EXPECT_EQ(flag.GetNormalizedValue(CIndex()), -1'000'000);
    // For a bool, 0 already sets true and -1 sets false.
    EXPECT_EQ(flag.SetNormalizedValue(CIndex(), 0), 0);
    EXPECT_TRUE(flag.GetBool(CIndex()));
    EXPECT_EQ(flag.GetNormalizedValue(CIndex()), 1'000'000);
    flag.SetNormalizedValue(CIndex(), -1);
    EXPECT_FALSE(flag.GetBool(CIndex()));
}

TEST(CParm, AddNormalizedValueStopsAtTheEndsAndReportsWhatWasNotReached)
{
    CParm flag(BoolDescriptor(), {});
    // delta is read and written: the part of the step that could not be used comes back in it.
    int delta = 500'000;
    EXPECT_EQ(flag.AddNormalizedValue(CIndex(), delta), 1); // -500000: stays false
    EXPECT_FALSE(flag.GetBool(CIndex()));
    // Nothing changed, so the whole step is handed back.
    EXPECT_EQ(delta, 500'000);

    CParm parm(IntDescriptor(0, 10, 5), {});
    delta = 0;
    EXPECT_EQ(parm.AddNormalizedValue(CIndex(), delta), 0);
    // From the middle of the scale (0) a large step stops at the end instead
    // of leaving minimum..maximum.
    delta = 5'000'000;
    EXPECT_EQ(parm.AddNormalizedValue(CIndex(), delta), 0);
    EXPECT_EQ(parm.GetInt(CIndex()), 10);
    // The target was the top of the scale; the int maximum lies one past it.
    EXPECT_EQ(delta, -1);
    delta = -5'000'000;
    parm.AddNormalizedValue(CIndex(), delta);
    EXPECT_EQ(parm.GetInt(CIndex()), 0);
    CParm below(IntDescriptor(0, 10, 2), {});
    delta = 3'000'000; // from below the middle, upwards past the end
    below.AddNormalizedValue(CIndex(), delta);
    EXPECT_EQ(below.GetInt(CIndex()), 10);
    // Less than one step of an int parameter: the remainder comes back.
    delta = 1000;
    // From 0, at normalized -1,000,000, one int step on 0..10 is about 200,000 units, so a step of
    // 1000 moves nothing and all of it comes back.
    EXPECT_EQ(parm.AddNormalizedValue(CIndex(), delta), 1);
    EXPECT_EQ(parm.GetInt(CIndex()), 0);
    EXPECT_EQ(delta, 1000);
}

TEST(CParm, FormatsValuesWithTheirLabels)
{
    struct Case {
        CParmDescriptor descriptor;
        CParmValue value;
        std::u16string text;
    };
    // With two labels, the singular is used for exactly 1 and the plural otherwise; a single label
    // goes with every value.
    const CParmLabelList seconds("second", "seconds");
    const Case cases[] = {
        {DoubleDescriptor(0, 10, 0, seconds), CParmValue(1.0), u"1 second"},
        {DoubleDescriptor(0, 10, 0, seconds), CParmValue(3.0), u"3 seconds"},
        {DoubleDescriptor(0, 10, 0, seconds), CParmValue(4.3), u"4.3 seconds"},
        {DoubleDescriptor(0, 10, 0), CParmValue(4.3), u"4.3"},
        {IntDescriptor(0, 10, 0, CIndex(), CParmLabelList("dB/sec")), CParmValue(1), u"1 dB/sec"},
        {IntDescriptor(0, 10, 0, CIndex(), CParmLabelList("dB/sec")), CParmValue(6), u"6 dB/sec"},
        {IntDescriptor(0, 10, 0, CIndex(), seconds), CParmValue(1), u"1 second"},
        {IntDescriptor(0, 10, 0, CIndex(), seconds), CParmValue(2), u"2 seconds"},
        {IntDescriptor(0, 10, 0), CParmValue(-3), u"-3"},
        {BoolDescriptor(CParmLabelList("Overload")), CParmValue(true), u"Overload true"},
        {BoolDescriptor(), CParmValue(false), u"false"},
        {BoolDescriptor(CParmLabelList("No Overload", "Overload")), CParmValue(true), u"Overload"},
        {BoolDescriptor(CParmLabelList("No Overload", "Overload")), CParmValue(false), u"No Overload"},
    };
    for (const Case& c : cases) {
        CParm parm(c.descriptor, {});
        // 0 and 1 are both success; only -2 would be a refusal.
        ASSERT_GE(parm.SetValue(CIndex(), c.value), 0);
        EXPECT_EQ(Formatted(parm), c.text);
    }
    CParm plain(DoubleDescriptor(0, 10, 0, seconds), {});
    // GetLabel(true) picks the plural; with no labels the plural is empty.
    EXPECT_EQ(plain.GetLabel(false), u"second");
    EXPECT_EQ(plain.GetLabel(true), u"seconds");
    EXPECT_EQ(CParm(DoubleDescriptor(0, 1, 0), {}).GetLabel(true), u"");
}

TEST(CParm, IndexesUpToThreeDimensionsAndRefusesIndexesThatDoNotFit)
{
    auto generator = RecordingEventGenerator::Create();
    CParm parm(IntDescriptor(0, 1000, 0, CIndex(2, 3, 4)), generator);
    // 2 x 3 x 4 elements.
    EXPECT_EQ(parm.GetElementCount(), 24u);
    // Each element stores a*100 + b*10 + c, so a swapped or misplaced component shows in its
    // digits.
    for (std::uint16_t a = 0; a < 2; ++a)
        for (std::uint16_t b = 0; b < 3; ++b)
            for (std::uint16_t c = 0; c < 4; ++c)
                parm.SetInt(CIndex(a, b, c), a * 100 + b * 10 + c);
    EXPECT_EQ(parm.GetInt(CIndex(1, 2, 3)), 123);
    EXPECT_EQ(parm.GetInt(CIndex(0, 1, 0)), 10);
    // Clears the fill's announcements so the refusals below can be shown to announce nothing.
    generator->Clear();

    // Each component at its size, too few components, no components at all, and the largest
    // component values.
    const CIndex refused[] = {CIndex(2, 0, 0), CIndex(0, 3, 0), CIndex(0, 0, 4), CIndex(1, 2), CIndex(1), CIndex(),
                              CIndex(65535, 65535, 65535)};
    for (const CIndex& index : refused) {
        EXPECT_EQ(parm.SetInt(index, 1), -2);
        EXPECT_EQ(parm.SetNormalizedValue(index, 0), -2);
        int delta = 10;
        EXPECT_EQ(parm.AddNormalizedValue(index, delta), -2);
        EXPECT_EQ(parm.AddValue(index, CParmValue(1)), -2);
        EXPECT_EQ(parm.GetValue(index).GetType(), CParmValue::kEmpty);
        EXPECT_EQ(parm.GetInt(index), 0);
        EXPECT_EQ(parm.GetNormalizedValue(index), 0);
        // A refused index formats as "Illegal value" rather than as any number.
        EXPECT_EQ(Formatted(parm, index), u"Illegal value");
    }
    EXPECT_EQ(generator->Count(), 0u);
    // The refusals left the stored values untouched.
    EXPECT_EQ(parm.GetInt(CIndex(1, 2, 3)), 123);
}

TEST(CParm, PerElementLimitsWhenTheDescriptorAsksForThem)
{
    // kFlagElementLimits gives each element its own limits, which start as the descriptor's 1 and
    // 9.
    const CParmDescriptor descriptor(44, "Limits", CParmValue(1), CParmValue(9), CParmValue(5), CIndex(3),
                                     CParmLabelList::Empty(), CParmDescriptor::kFlagElementLimits);
    CParm parm(descriptor, {});
    EXPECT_EQ(parm.GetIntMin(CIndex(2)), 1);
    EXPECT_EQ(parm.GetIntMax(CIndex(2)), 9);
    CParm plain(DoubleDescriptor(-2, 2, 0), {});
    EXPECT_DOUBLE_EQ(plain.GetDoubleMin(CIndex()), -2);
    EXPECT_DOUBLE_EQ(plain.GetDoubleMax(CIndex()), 2);
}

TEST(CParm, ReadersBesideAWriterNeverSeeATornValue)
{
    // A 10 x 48 array, of which the writer thread works only on element (3, 7).
    CParm parm(CParmDescriptor(45, "Meter", CParmValue(-1e300), CParmValue(1e300), CParmValue(1.0), CIndex(10, 48)),
               {});
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            parm.SetDouble(CIndex(3, 7), (i % 2) ? 1.0 : -1.0e300);
        done.store(true);
    });
    bool torn = false;
    // Keeps reading for as long as the writer runs.
    while (!done.load()) {
        const double value = parm.GetDouble(CIndex(3, 7));
        torn = torn || (value != 1.0 && value != -1.0e300);
    }
    writer.join();
    EXPECT_FALSE(torn);
}

TEST(CParm, EverySetterAnnouncesWithTheParameterLockReleased)
{
    // While announcing, another thread writes the same parameter: with the
    // lock still held by the announcing thread that write would wait for the
    // announcement to end (and, as here, a listener that waits for it would
    // deadlock).
    class WriterWhileAnnouncing : public CEventGenerator
    {
    public:
        void GenerateEvent(int, const CIndex&, const CParmValue&) override
        {
            // busy stops re-entry: the helper thread's own write announces too, and that nested
            // call returns at once.
            if (!parm || busy.exchange(true))
                return;
            // A thread of its own that is not waited for beyond the bound, so
            // a held lock fails the test instead of hanging it.
            auto written = std::make_shared<std::promise<void>>();
            lastWrite = written->get_future().share();
            std::thread([this, written] {
                parm->SetInt(CIndex(1), 99);
                written->set_value();
            }).detach();
            // A write still waiting after ten seconds means the lock stayed held during the
            // announcement.
            if (lastWrite.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
                ++heldWhileAnnouncing;
            busy = false;
        }
        CParm* parm = nullptr;
        std::atomic<bool> busy{false};
        std::shared_future<void> lastWrite;
        int heldWhileAnnouncing = 0;
    };
    auto* generator = new WriterWhileAnnouncing;
    CParm parm(IntDescriptor(0, 100, 3, CIndex(2)), CRefHandle<CEventGenerator>(generator));
    // Set after construction, since the parameter needs the generator in order to be built.
    generator->parm = &parm;
    int delta = 100'000;
    // Each of the four setter kinds announces, and each announcement starts a write to element 1.
    parm.SetInt(CIndex(0), 4);
    parm.AddValue(CIndex(0), CParmValue(2));
    parm.AddNormalizedValue(CIndex(0), delta);
    parm.SetNormalizedValue(CIndex(0), 0);
    // Lets the last write finish before its result is checked.
    generator->lastWrite.wait();
    EXPECT_EQ(generator->heldWhileAnnouncing, 0);
    EXPECT_EQ(parm.GetInt(CIndex(1)), 99);
}

// A run along the last dimension: each element compared and stored as its
// setter would, then announced in order with its own index and the client id,
// the lock released; a run that leaves the row, or of another type, sets nothing.
TEST(CParm, RowSettersStoreARunAndAnnounceEachElementAfterTheLock)
{
    // Records each announcement and counts any made while this thread still held the watched
    // parameter's lock.
    class LockWatchingGenerator : public CEventGenerator
    {
    public:
        void GenerateEvent(int, const CIndex& index, const CParmValue& value) override
        {
            announced.push_back({ToRecord(index), value});
            heldWhileAnnouncing += parm && parm->GetLock().IsLockedByCurrentThread() ? 1 : 0;
        }
        struct Announcement
        {
            SIndexRecord index;
            CParmValue value;
        };
        const CParm* parm = nullptr;
        std::vector<Announcement> announced;
        int heldWhileAnnouncing = 0;
    };
    auto* generator = new LockWatchingGenerator;
    const CRefHandle<CEventGenerator> handle(generator);
    // Limits and defaults are given as plain doubles and bools; both parameters are 2 x 4.
    CParm levels(CParmDescriptor(43, "Levels", -100.0, 0.0, 0.0, CIndex(2, 4)), handle);
    CParm flags(CParmDescriptor(44, "Flags", false, true, false, CIndex(2, 4)), handle);
    generator->parm = &levels;
    const double run[] = {0.0, -2.5, -1.0};
    // Starts at column 1 of row 1 with client id 7, so the run fills columns 1 to 3.
    const CParmClientIndex first(CIndex(1, 1), 7);

    // A run that changes an element answers 0; the same run again answers 1 but is announced
    // again, giving six announcements in all.
    EXPECT_EQ(levels.SetDoubles(first, run), 0);
    EXPECT_EQ(levels.SetDoubles(first, run), 1);
    EXPECT_EQ(levels.GetDouble(CIndex(1, 0)), 0.0);
    EXPECT_EQ(levels.GetDouble(CIndex(1, 2)), -2.5);
    EXPECT_EQ(levels.GetDouble(CIndex(1, 3)), -1.0);
    // Column 0 and the other row keep their default.
    EXPECT_EQ(levels.GetDouble(CIndex(0, 1)), 0.0);
    ASSERT_EQ(generator->announced.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& [index, value] = generator->announced[i];
        EXPECT_EQ(index.count, 2);
        EXPECT_EQ(index.components[0], 1);
        EXPECT_EQ(index.components[1], 1 + i % 3);
        EXPECT_EQ(index.clientId, 7);
        EXPECT_EQ(value.GetDouble(), run[i % 3]);
    }
    EXPECT_EQ(generator->heldWhileAnnouncing, 0);

    const bool set[] = {true, false, true, true};
    // Four values from column 0 fill a whole row.
    EXPECT_EQ(flags.SetBools(CIndex(0, 0), set), 0);
    EXPECT_TRUE(flags.GetBool(CIndex(0, 3)));
    EXPECT_FALSE(flags.GetBool(CIndex(0, 1)));
    EXPECT_FALSE(flags.GetBool(CIndex(1, 0)));

    generator->announced.clear();
    // Column 2 plus three values would reach column 4 of a 4-column row.
    EXPECT_EQ(levels.SetDoubles(CIndex(1, 2), run), -2);        // past the row's end
    EXPECT_EQ(levels.SetDoubles(CIndex(2, 0), run), -2);        // no such row
    EXPECT_EQ(levels.SetBools(CIndex(0, 0), set), -2);          // another type
    EXPECT_EQ(flags.SetBools(CParmClientIndex(CIndex(1), 0), set), -2); // another count
    EXPECT_EQ(levels.GetDouble(CIndex(1, 2)), -2.5);
    // Refused runs store and announce nothing.
    EXPECT_TRUE(generator->announced.empty());
}

TEST(CParm, ChangeEventsReachTheQueueThroughABroadcastingGenerator)
{
    class BroadcastingGenerator : public CEventGenerator
    {
    public:
        void GenerateEvent(int parmId, const CIndex& index, const CParmValue& value) override
        {
            GetEventQueueList().BroadcastEvent(MakeParmChangedEvent(parmId, index, value));
        }
    };
    // The receiver registers with this queue's id for parm-changed events, and the checks follow
    // DispatchAllEvents.
    CEventQueue queue(0x51000020);
    RecordingReceiver receiver;
    receiver.RegisterWith(0x51000020, kEventClassParmChanged);
    CParm parm(IntDescriptor(0, 100, 3, CIndex(4)), CRefHandle<CEventGenerator>(new BroadcastingGenerator));
    parm.SetInt(CParmClientIndex(CIndex(2), 5), 3);
    queue.DispatchAllEvents();
    ASSERT_EQ(receiver.Count(), 1u);
    const CRefHandle<CEvent> event = receiver.Events()[0];
    CParmClientIndex index;
    CParmValue value;
    int id = 0;
    // Each Get...Parameter answers 0 when the event holds that parameter.
    EXPECT_EQ(GetIntParameter(kEventParmParmId, *event, id), 0);
    EXPECT_EQ(GetIndexParameter(kEventParmIndex, *event, index), 0);
    EXPECT_EQ(GetValueParameter(kEventParmValue, *event, value), 0);
    EXPECT_EQ(id, 40);
    // The client id survives the trip through the event.
    EXPECT_EQ(index.GetClientId(), 5);
    EXPECT_EQ(index.GetComponent(0), 2);
    EXPECT_EQ(value.GetInt(), 3);
}

// The registry is process-wide and its factory is installed once, so its whole
// story is one test.
TEST(CParmRegistry, InstallsTheFirstFactoryAndCreatesEachParameterOnce)
{
    CParmRegistry& registry = GetParmRegistry();
    // The same registry object is returned on every call.
    EXPECT_EQ(&registry, &GetParmRegistry());
    // 4000 is not created yet; -1 and 4096 lie outside the ids the registry holds.
    EXPECT_FALSE(registry.GetParm(4000));
    EXPECT_FALSE(registry.GetParm(-1));
    EXPECT_FALSE(registry.GetParm(4096));

    auto generator = RecordingEventGenerator::Create();
    // The first factory installed stays; later ones, null included, are ignored.
    registry.InstallFactory(std::make_unique<CParmFactory>(generator));
    CParmFactory* installed = registry.GetFactory();
    ASSERT_TRUE(registry.IsFactoryInstalled());
    registry.InstallFactory(std::make_unique<CParmFactory>()); // ignored
    registry.InstallFactory(nullptr);
    EXPECT_EQ(registry.GetFactory(), installed);

    const CParmDescriptor first(4000, "Decay", CParmValue(0), CParmValue(100), CParmValue(20));
    // EnsureParm creates the parameter through the installed factory, whose generator therefore
    // announces its changes.
    const CRefHandle<CParm> created = registry.EnsureParm(first);
    ASSERT_TRUE(created);
    EXPECT_EQ(registry.GetParm(4000), created);
    created->SetInt(CIndex(), 30);
    EXPECT_EQ(generator->Count(), 1u); // through the factory's generator

    const CParmDescriptor again(4000, "Other", CParmValue(0), CParmValue(5), CParmValue(1));
    // An id already present returns the existing parameter, with its value and name kept and the
    // new descriptor ignored.
    EXPECT_EQ(registry.EnsureParm(again), created);
    EXPECT_EQ(registry.GetParm(4000)->GetInt(CIndex()), 30);
    EXPECT_EQ(registry.GetParm(4000)->GetName(), u"Decay");

    EXPECT_FALSE(registry.EnsureParm(CParmDescriptor(4096, "Past", CParmValue(0), CParmValue(1), CParmValue(0))));
    EXPECT_FALSE(registry.EnsureParm(CParmDescriptor(-3, "Before", CParmValue(0), CParmValue(1), CParmValue(0))));
    // 4095 is the last id accepted.
    EXPECT_TRUE(registry.EnsureParm(CParmDescriptor(4095, "Last", CParmValue(0), CParmValue(1), CParmValue(0))));
    // Creating a parameter creates none beside it.
    EXPECT_FALSE(registry.GetParm(4001));
}

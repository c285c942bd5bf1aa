/*
 * Checks CParmValue, which holds a double, an integer, a bool or a counted string object, together
 * with the CIndex, label list, descriptor and parameter-changed event code that carry such values.
 * The string cases watch GetRefCount to show that each copy, assignment or replacement of a value
 * adds or drops one reference. The locale test swaps the global C++ and C locales and restores
 * both at its end, so later tests run under the locale they started with.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <sstream>

#include "core/CEventGenerator.h"
#include "core/CIndex.h"
#include "core/CParmDescriptor.h"
#include "core/CParmLabelList.h"
#include "core/CParmValue.h"
#include "core/CRefWString.h"

TEST(CParmValue, CopiesHoldTheValueAndCountTheirObject)
{
    const CParmValue number(2.5);
    const CParmValue copy = number;
    CParmValue second;
    second = copy;
    EXPECT_EQ(second.GetType(), CParmValue::kDouble);
    EXPECT_DOUBLE_EQ(second.GetDouble(), 2.5);

    // The handle returned by Create holds the first reference; each CParmValue below that keeps
    // the string adds one more.
    CRefHandle<CRefWString> text = CRefWString::Create(u"Main");
    {
        CParmValue holder(text);
        EXPECT_EQ(text->GetRefCount(), 2);
        CParmValue more = holder;
        CParmValue assigned;
        assigned = more;
        // holder, more and assigned each own one reference besides the handle: 1 + 3 = 4.
        EXPECT_EQ(text->GetRefCount(), 4);
        assigned.SetBool(true); // releases the object
        EXPECT_EQ(text->GetRefCount(), 3);
        EXPECT_EQ(assigned.GetType(), CParmValue::kBool);
        EXPECT_EQ(holder.GetString(), u"Main");
    }
    // Leaving the scope destroys holder and more, and assigned has already let go, so only the
    // handle's reference remains.
    EXPECT_EQ(text->GetRefCount(), 1);
}

namespace {

// German number punctuation, made here so the test never depends on the
// locales a machine has installed: decimal comma, dot between thousands.
class GermanNumbers : public std::numpunct<char>
{
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // A grouping of "\3" puts a separator after every three digits, so 1234567 prints as
    // 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

} // namespace

TEST(CParmValue, TextIsTheSameInEveryLocale)
{
    // A locale takes ownership of a facet created with new and deletes it when the last copy of
    // that locale goes away.
    const std::locale german(std::locale::classic(), new GermanNumbers);
    {
        // The facet is in force: a stream left to the global locale writes a comma.
        std::ostringstream plain;
        plain.imbue(german);
        plain << 4.3 << ' ' << 1234567;
        // ASSERT returns here, before the global locales are changed, so a failure leaves nothing
        // to restore.
        ASSERT_EQ(plain.str(), "4,3 1.234.567");
    }
    // std::locale::global returns the locale it replaces, and that locale is put back at the end
    // of the test.
    const std::locale savedGlobal = std::locale::global(german);
    // The C library's own locale as well, where the system has a German one.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // setlocale with a null name only queries. The name is copied because a later setlocale call
    // may overwrite the buffer the pointer refers to.
    const std::string saved = previous ? previous : "C";
    // Where no such locale is installed, the call fails and the C locale stays in force, so the
    // cases still run.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    struct Case {
        CParmValue value;
        std::string text;
    };
    // Doubles come out with six significant digits and no grouping, so 1234567.0 becomes
    // 1.23457e+06 while the integer 1234567 is written in full. An empty value reads "Illegal
    // value", and the U+00E9 in the string becomes the single byte 0xE9.
    const Case cases[] = {
        {CParmValue(4.3), "4.3"},          {CParmValue(1.0), "1"},       {CParmValue(1234567.0), "1.23457e+06"},
        {CParmValue(-0.000125), "-0.000125"}, {CParmValue(42), "42"},    {CParmValue(-7), "-7"},
        {CParmValue(1234567), "1234567"},
        {CParmValue(true), "true"},        {CParmValue(false), "false"}, {CParmValue(), "Illegal value"},
        {CParmValue(CRefWString::Create(u"Bus\u00e9")), "Bus\xe9"},
    };
    // ToText and the stream operator must agree, and neither may take the comma or the dot
    // grouping from the locales set above.
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.ToText(), c.text);
        std::ostringstream stream;
        stream << c.value;
        EXPECT_EQ(stream.str(), c.text);
    }
    EXPECT_EQ(CParmValue(4.3).ToWideText(), u"4.3");
    // EXPECT failures above do not stop the test early, so this restore is reached, in reverse
    // order of setting.
    std::locale::global(savedGlobal);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(CIndex, EqualityLooksOnlyAtTheCountedComponents)
{
    CIndex a(3, 7);
    CIndex b(3, 9);
    // With a count of 1 only the first component takes part in the comparison, so the differing
    // second components 7 and 9 are ignored.
    a.SetCount(1);
    b.SetCount(1);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(CIndex(3, 7) == CIndex(3, 9));
    // The counts differ here (1 and 2), which is enough for inequality even though the shared
    // component matches.
    EXPECT_FALSE(CIndex(3) == CIndex(3, 0));
    // A plain CIndex reports client id 0. CParmClientIndex adds an id but still compares equal to
    // the bare index.
    EXPECT_EQ(CIndex(1).GetClientId(), 0);
    const CParmClientIndex client(CIndex(1), 5);
    EXPECT_EQ(client.GetClientId(), 5);
    EXPECT_TRUE(client == CIndex(1));
}

TEST(CIndex, FlattensRowMajorAndChecksItsBounds)
{
    const CIndex sizes(10, 102);
    // Row-major: 3 * 102 + 7 = 313, and the last cell 9 * 102 + 101 = 1019 is one less than 10 *
    // 102.
    EXPECT_EQ(FlattenIndex(CIndex(3, 7), sizes), 313u);
    EXPECT_EQ(FlattenIndex(CIndex(9, 101), sizes), 1019u);
    EXPECT_EQ(FlattenIndex(CIndex(), sizes), 0u);
    // With three sizes the strides are 3 * 4 = 12 and 4, giving 12 + 8 + 3 = 23; an index with no
    // components flattens to 0.
    EXPECT_EQ(FlattenIndex(CIndex(1, 2, 3), CIndex(2, 3, 4)), 1u * 12 + 2 * 4 + 3);
    EXPECT_TRUE(IsIndexInside(CIndex(9, 101), sizes));
    // Each component must be below its size, so 10 and 102 are one past the end.
    EXPECT_FALSE(IsIndexInside(CIndex(10, 0), sizes));
    EXPECT_FALSE(IsIndexInside(CIndex(0, 102), sizes));
    // The number of components must match the sizes as well; two empty indexes match.
    EXPECT_FALSE(IsIndexInside(CIndex(3), sizes));
    EXPECT_FALSE(IsIndexInside(CIndex(3, 7, 0), sizes));
    EXPECT_TRUE(IsIndexInside(CIndex(), CIndex()));
}

TEST(CParmLabelList, HoldsItsLabelsAndTheEmptyListHasNone)
{
    // The empty list has kind 0 and no labels, and asking for any label gives a null handle.
    const CParmLabelList empty = CParmLabelList::Empty();
    EXPECT_EQ(empty.GetKind(), 0);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_FALSE(empty.GetLabel(0));
    const CParmLabelList units("second", "seconds");
    EXPECT_EQ(units.GetKind(), 2);
    EXPECT_EQ(units.GetCount(), 2);
    EXPECT_EQ(units.GetLabelText(1), u"seconds");
    const CParmLabelList copy = units;
    EXPECT_EQ(copy.GetLabel(0), units.GetLabel(0)); // the same counted strings
    // There are three references: one per list and one for the handle GetLabel returns. Index 2 is
    // past the two labels and gives null.
    EXPECT_EQ(units.GetLabel(0)->GetRefCount(), 3); // both lists and the handle returned
    EXPECT_FALSE(units.GetLabel(2));
}

TEST(CParmDescriptor, BoolAndStringLimitsAreFixed)
{
    // For a bool descriptor the given integer limits 5 and 9 are replaced by false and true.
    const CParmDescriptor boolean(13, "Overload", CParmValue(5), CParmValue(9), CParmValue(false), CIndex(10));
    EXPECT_EQ(boolean.GetValueType(), CParmValue::kBool);
    EXPECT_EQ(boolean.GetMinimum().GetType(), CParmValue::kBool);
    EXPECT_FALSE(boolean.GetMinimum().GetBool());
    EXPECT_TRUE(boolean.GetMaximum().GetBool());
    EXPECT_EQ(boolean.GetName(), u"Overload");

    // For a string value the limits 1 and 2 are dropped, and the minimum is an object value with
    // no object. The narrow name byte 0xE9 reads back as U+00E9.
    const CParmDescriptor text(11, "Name\xe9", CParmValue(1), CParmValue(2),
                               CParmValue(CRefWString::Create(u"x")));
    EXPECT_EQ(text.GetValueType(), CParmValue::kObject);
    EXPECT_EQ(text.GetMinimum().GetType(), CParmValue::kObject);
    EXPECT_FALSE(text.GetMinimum().GetObject());
    EXPECT_EQ(text.GetName(), u"Name\u00e9");
}

TEST(ParmChangedEvent, CarriesIdIndexWithClientAndValue)
{
    const CParmClientIndex index(CIndex(2, 40), 5);
    // The id, the index with its client id, and the value are stored as separate event parameters,
    // each read back by its own id.
    const CRefHandle<CEvent> event = MakeParmChangedEvent(14, index, CParmValue(0.75));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->GetClass(), kEventClassParmChanged);
    int id = 0;
    // The parameter readers return 0 on success.
    EXPECT_EQ(GetIntParameter(kEventParmParmId, *event, id), 0);
    EXPECT_EQ(id, 14);
    CParmClientIndex read;
    EXPECT_EQ(GetIndexParameter(kEventParmIndex, *event, read), 0);
    EXPECT_EQ(read.GetClientId(), 5);
    EXPECT_TRUE(read == CIndex(2, 40));
    CParmValue value;
    EXPECT_EQ(GetValueParameter(kEventParmValue, *event, value), 0);
    EXPECT_EQ(value.GetType(), CParmValue::kDouble);
    EXPECT_DOUBLE_EQ(value.GetDouble(), 0.75);
    // A parameter too small for an index or a value is refused.
    EXPECT_EQ(GetIndexParameter(kEventParmParmId, *event, read), -2);
    EXPECT_EQ(GetValueParameter(kEventParmIndex, *event, value), -2);
    // An id the event does not have gives -1, distinct from the -2 for a parameter of the wrong
    // size.
    EXPECT_EQ(GetValueParameter(999, *event, value), -1);
}

TEST(ParmChangedEvent, KeepsAStringValueAliveWhileItExists)
{
    CRefHandle<CRefWString> text = CRefWString::Create(u"Scene 4");
    CRefHandle<CEvent> event = MakeParmChangedEvent(30, CIndex(), CParmValue(text));
    const CRefWString* raw = text.Get();
    // Dropping the test's handle leaves the event holding the only reference.
    text = nullptr;
    EXPECT_EQ(raw->GetRefCount(), 1); // the event's
    CParmValue value;
    ASSERT_EQ(GetValueParameter(kEventParmValue, *event, value), 0);
    EXPECT_EQ(value.GetString(), u"Scene 4");
    event = nullptr;
    // The event is gone, yet the string lives on through the value copied out of it.
    EXPECT_EQ(raw->GetRefCount(), 1); // now only the copied value's
}

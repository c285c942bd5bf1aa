/*
 * Holds zero, one or two label strings made from wide or Latin-1 text; lookups return null or
 * empty text outside the list.
 */
#include "core/CParmLabelList.h"

#include "core/StringConversions.h"

CParmLabelList::CParmLabelList(const std::u16string& label) : m_kind(kKindLabels)
{
    m_labels.push_back(CRefWString::Create(label));
}

CParmLabelList::CParmLabelList(const std::u16string& first, const std::u16string& second) : m_kind(kKindLabels)
{
    m_labels.push_back(CRefWString::Create(first));
    m_labels.push_back(CRefWString::Create(second));
}

CParmLabelList::CParmLabelList(const char* label) : CParmLabelList(NarrowToWide(label)) {}

CParmLabelList::CParmLabelList(const char* first, const char* second)
    : CParmLabelList(NarrowToWide(first), NarrowToWide(second))
{
}

CRefHandle<CRefWString> CParmLabelList::GetLabel(int i) const
{
    // The position is offset by m_base and then checked against the count, so a negative or too
    // large i gives null.
    const int at = m_base + i;
    if (at < 0 || at >= GetCount())
        return {};
    return m_labels[static_cast<std::size_t>(at)];
}

std::u16string CParmLabelList::GetLabelText(int i) const
{
    const CRefHandle<CRefWString> label = GetLabel(i);
    return label ? label->GetString() : std::u16string();
}

const CParmLabelList& CParmLabelList::Empty()
{
    // Allocated once and never deleted, so the returned reference stays valid even during static
    // destruction.
    static const auto* empty = new CParmLabelList;
    return *empty;
}

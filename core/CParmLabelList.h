#pragma once

#include <string>
#include <vector>

#include "core/CRefHandle.h"
#include "core/CRefWString.h"

// The unit labels of a number parameter (singular, plural: "second",
// "seconds"), or the state labels of a bool one (false, true: "No Overload",
// "Overload").
class CParmLabelList
{
public:
    static constexpr int kKindEmpty = 0;
    static constexpr int kKindLabels = 2;

    // The empty list (kKindEmpty).
    CParmLabelList() = default;
    explicit CParmLabelList(const std::u16string& label);
    CParmLabelList(const std::u16string& first, const std::u16string& second);
    // Narrow (Latin-1) texts.
    explicit CParmLabelList(const char* label);
    CParmLabelList(const char* first, const char* second);

    int GetKind() const noexcept { return m_kind; }
    int GetCount() const noexcept { return static_cast<int>(m_labels.size()); }
    // Label i; null outside the list.
    CRefHandle<CRefWString> GetLabel(int i) const;
    // The label's text; empty outside the list.
    std::u16string GetLabelText(int i) const;

    // The one empty list every parameter without labels shares.
    static const CParmLabelList& Empty();

private:
    int m_kind = kKindEmpty;
    int m_base = 0;
    std::vector<CRefHandle<CRefWString>> m_labels;
};

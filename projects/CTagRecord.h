#pragma once

#include <cstdint>
#include <string>

// One record of a card listing's tag text: a tag with the value it enclosed
// (kValue), or a tag that opened or closed a section (kTag, no value).
class CTagRecord
{
public:
    static constexpr std::uint8_t kValue = 0;
    static constexpr std::uint8_t kTag = 1;

    CTagRecord(std::uint8_t kind, std::string tag, std::string value)
        : m_kind(kind), m_tag(std::move(tag)), m_value(std::move(value)) {}

    std::uint8_t Kind() const { return m_kind; }
    const std::string& Tag() const { return m_tag; }
    const std::string& Value() const { return m_value; }

private:
    std::uint8_t m_kind;
    std::string m_tag;
    std::string m_value;
};

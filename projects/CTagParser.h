#pragma once

#include <deque>
#include <string>
#include <vector>

#include "projects/CTagRecord.h"

// Turns a card listing's flat tag text ("<name>X</name><directory>...") into
// records, in order: "<t>v</t>" gives the value record (t, v); a tag not
// closed right after its value ("<directory>", "</directory>") gives a tag
// record. A "<" without ">" ends the parse; the records so far stand. The
// text is walked once from the front, so a parse is linear in its length.
class CTagParser
{
public:
    explicit CTagParser(std::string text) : m_text(std::move(text)) {}

    void Parse();
    // The i-th record; past the end a value record with tag and value "InValid".
    CTagRecord Record(std::size_t i) const;
    std::size_t Count() const { return m_records.size(); }

private:
    // The text between the next "<" and ">"; the text before it becomes the
    // pending value. False when no whole tag is left.
    bool NextTag(std::string& tag);
    void HandleTag(const std::string& token, bool keep);

    bool AtEnd() const { return m_position >= m_text.size(); }

    std::string m_text;
    std::size_t m_position = 0; // where the text not read yet begins
    std::string m_currentTag;
    std::string m_lastToken;
    std::string m_pendingValue;
    std::deque<std::string> m_tagStack;
    std::vector<CTagRecord> m_records;
};

/*
 * Turns tag text into records by walking it once from the front: NextTag cuts out each "<...>" and
 * keeps the text before it as the pending value, Parse pairs an opening tag with the closing tag
 * that follows it into a value record, and HandleTag emits a tag record for any other tag.
 * m_position, m_currentTag and m_pendingValue carry the walk between these calls.
 */
#include "projects/CTagParser.h"

bool CTagParser::NextTag(std::string& tag)
{
    const std::size_t open = m_text.find('<', m_position);
    const std::size_t close = open == std::string::npos ? std::string::npos : m_text.find('>', open);
    if (close == std::string::npos) {
        m_position = m_text.size();
        return false;
    }
    m_pendingValue.assign(m_text, m_position, open - m_position);
    tag.assign(m_text, open + 1, close - open - 1);
    m_position = close + 1;
    return true;
}

void CTagParser::Parse()
{
    if (!NextTag(m_currentTag))
        return;
    while (!AtEnd()) {
        if (!NextTag(m_lastToken))
            return;
        // The first character of the token is dropped and the rest compared, so "<name>X</name>"
        // gives the value record (name, X).
        if (!m_lastToken.empty() && m_lastToken.compare(1, std::string::npos, m_currentTag) == 0) {
            m_records.emplace_back(CTagRecord::kValue, m_currentTag, m_pendingValue);
            if (!NextTag(m_currentTag))
                return;
        } else {
            HandleTag(m_lastToken, false);
        }
        if (AtEnd())
            HandleTag(m_lastToken, true);
    }
}

void CTagParser::HandleTag(const std::string& token, bool keep)
{
    // The tag just passed becomes a tag record; its closing form pops the stack top, anything else
    // is pushed.
    m_records.emplace_back(CTagRecord::kTag, m_currentTag, std::string());
    if (!m_tagStack.empty() && m_currentTag == "/" + m_tagStack.back())
        m_tagStack.pop_back();
    else
        m_tagStack.push_back(m_currentTag);
    if (!keep)
        m_currentTag = token;
}

CTagRecord CTagParser::Record(std::size_t i) const
{
    if (i < m_records.size())
        return m_records[i];
    return CTagRecord(CTagRecord::kValue, "InValid", "InValid");
}

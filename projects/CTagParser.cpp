#include "projects/CTagParser.h"

bool CTagParser::NextTag(std::string& tag)
{
    const std::size_t open = m_remaining.find('<');
    const std::size_t close = open == std::string::npos ? std::string::npos : m_remaining.find('>', open);
    if (close == std::string::npos) {
        m_remaining.clear();
        return false;
    }
    m_pendingValue = m_remaining.substr(0, open);
    tag = m_remaining.substr(open + 1, close - open - 1);
    m_remaining.erase(0, close + 1);
    return true;
}

void CTagParser::Parse()
{
    if (!NextTag(m_currentTag))
        return;
    while (!m_remaining.empty()) {
        if (!NextTag(m_lastToken))
            return;
        if (m_lastToken.size() >= 1 && m_lastToken.substr(1) == m_currentTag) {
            m_records.emplace_back(CTagRecord::kValue, m_currentTag, m_pendingValue);
            if (!NextTag(m_currentTag))
                return;
        } else {
            HandleTag(m_lastToken, false);
        }
        if (m_remaining.empty())
            HandleTag(m_lastToken, true);
    }
}

void CTagParser::HandleTag(const std::string& token, bool keep)
{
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

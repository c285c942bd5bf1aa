#pragma once

#include <exception>
#include <string>

// Base of every error the storage layer, the chunk streams and the firmware
// image file throw. The text lives here, so a subclass caught by reference to
// this base still reports its own text.
class CBaseError : public std::exception
{
public:
    CBaseError();
    ~CBaseError() override;

    // Replaces the content of text with this error's text.
    virtual void GetText(std::string& text) const;
    std::string Text() const { return m_text; }
    const char* what() const noexcept override;

protected:
    // A family's errors pass their prefix and message, e.g. "Storage" and
    // ": Error opening file".
    CBaseError(const char* prefix, const char* message);

private:
    std::string m_text;
};

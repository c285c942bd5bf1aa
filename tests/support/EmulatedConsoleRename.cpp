// The console's side of a project rename (0x15): code 0 when done, 3 when no
// project has the old name, 12 when the new name is taken or the project is
// locked.

#include "tests/support/EmulatedConsole.h"

#include <algorithm>

namespace {

constexpr std::size_t kOldNameOffset = 8;
constexpr std::int8_t kRenamed = 0;
constexpr std::int8_t kNoSuchProject = 3;
constexpr std::int8_t kRefused = 12;

// The zero-ended text at `at` (up to the checksum), and where the next begins.
std::string NameAt(const Bytes& frame, std::size_t& at)
{
    const std::size_t end = frame.size() >= 2 ? frame.size() - 2 : 0;
    std::string name;
    while (at < end && frame[at] != 0)
        name.push_back(static_cast<char>(frame[at++]));
    ++at;
    return name;
}

} // namespace

void CEmulatedConsole::AnswerRename(const Bytes& frame, std::uint64_t now)
{
    std::size_t at = kOldNameOffset;
    const std::string oldName = NameAt(frame, at);
    const std::string newName = NameAt(frame, at);
    auto& projects = m_config.projects;
    const auto named = [&](const std::string& name) {
        return std::find_if(projects.begin(), projects.end(), [&](const CEmulatedProject& p) { return p.name == name; });
    };
    const auto project = named(oldName);
    std::int8_t code = kRenamed;
    if (project == projects.end())
        code = kNoSuchProject;
    else if (project->locked || named(newName) != projects.end())
        code = kRefused;
    else
        project->name = newName;
    Reply(StatusReply(0, 0, code), 'S', now);
}

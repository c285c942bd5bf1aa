#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <QString>

class QIODevice;

// What a restore needs to know of an OPI archive before anything goes to the
// console, and the rewrite that makes its member paths name the project like
// the archive's file. Member paths read "/ORVANT_VR-2200/bank001/NAME/...",
// possibly behind a "Master/" or "Slave/" prefix.

// The project name an archive restores as: the file name after the last "/",
// with every ".opi" removed ("MYSONG.opi.opi" gives "MYSONG").
QString RestoreProjectName(const QString& archivePath);

// The text after a "Master/" or "Slave/" found at character 0 or 1; the path
// unchanged without one.
std::string StripMasterSlavePrefix(const std::string& path);
// Whether the path holds one of the two model folder names anywhere.
bool ContainsModelFolder(const std::string& path);
// Where the project name of a path begins: 8 characters after its first
// "bank" ("bank", three digits, "/"); none without a "bank".
std::optional<std::size_t> BankFolderEnd(const std::string& path);
// The project name of a path: from BankFolderEnd to the next "/" or the end;
// empty without a "bank".
std::string ProjectNameFromPath(const std::string& path);
// A member path as the restore sends it: the prefix stripped, and, when it
// names a model folder and a project, that project renamed to `name`.
std::string RewrittenMemberPath(const std::string& path, const std::string& name);

// Why an archive is not restored, each told to the user in a few words
// (RestoreRefusalText).
enum class ERestoreRefusal {
    kNone,
    kEmptyFile,        // no byte at all
    kNoMembers,        // only the end blocks
    kNotAnArchive,     // the first block is no member header
    kDamagedHeader,    // a later header fails its checksum or its size, or a long name is damaged
    kCutShort,         // the file ends before its members, or their end blocks, do
    kLoneZeroBlock,    // one zero block, then more than zeros
    kPaxHeader,        // a pax extended header (type 'x', 'g' or the older 'X'), as pax-format writers make
    kSymbolicLink,     // type '2'
    kHardLink,         // type '1'
    kLink,             // a long link name (type 'K'), which opens either kind of link
    kSpecialFile,      // a device or a FIFO
    kUnknownType,      // any other type than a regular file or a folder
    kNoProjectFolder,  // the first member lies in no "/<model>/bankNNN/<name>" folder
    kOutsideProject,   // a member outside the first member's project folder, or with a ".." component
    kControlCharacter, // in a member path
    kPathTooLong,      // a member path that, renamed for the project, fits no header or long name
};

// The reason in a few plain words, no capital and no full stop ("a symbolic
// link"); empty for kNone.
QString RestoreRefusalText(ERestoreRefusal refusal);

// The verdict on an archive read through to its end blocks: at least one
// member, every header's checksum and size, every member within the file, two zero blocks at the
// end, a first member that names a model folder and a bank, and every member
// path (a long one read from its long-name member), once rewritten for
// `name`, short enough for a header or a long-name member and inside one
// "/<model>/bankNNN/<name>" folder: no ".." component, no control
// character, and only regular files and folders (no links). The first fault
// met is the one kept.
struct CRestoreArchiveCheck
{
    // The file could be opened for reading: it is there, readable and a
    // regular file (a FIFO or a device is never opened, it would hold the
    // reader).
    bool readable = false;
    // Readable, and no refusal.
    bool sound = false;
    // Why a readable archive is not sound.
    ERestoreRefusal refusal = ERestoreRefusal::kNone;
    // Some member path changes in the rewrite: the archive goes as a copy.
    bool needsCopy = false;
    // The copy's size: the archive's, with each head as rewritten (a path
    // that moves into or out of a long-name member changes it).
    qint64 copySize = 0;
};
CRestoreArchiveCheck CheckRestoreArchive(const QString& archivePath, const QString& name);

// What a restore says of an archive that is not readable.
QString UnreadableArchiveText(const QString& name);

// Writes the archive to `out` with every member's path rewritten for `name`
// (in its header, or behind a long-name member when the new path needs one;
// checksum recomputed and checked) and every other byte unchanged.
// False when the archive cannot be read, a header fails or a write fails.
bool WriteRewrittenArchive(const QString& archivePath, const QString& name, QIODevice& out);

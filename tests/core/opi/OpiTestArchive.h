#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

#include "core/CTarHeader.h"
#include "tests/support/ExternalTool.h"

// Builders and tools for the archive tests.
namespace opitest {

// A header as a backup writes it: the given path and size, mode 0666, mtime 0.
CTarHeader MakeHeader(const std::string& path, std::uint64_t size, char typeFlag = '0');
// Header, data and zero padding to the next block boundary.
QByteArray Member(const std::string& path, const QByteArray& data);
QByteArray Member(const CTarHeader& header, const QByteArray& data);
QByteArray ZeroBlocks(int count);
// Bytes that differ from member to member, so a mix-up shows.
QByteArray Pattern(qsizetype size, char seed);

QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);
// Every file name in a folder, sorted.
QStringList FolderEntries(const QString& folder);

using ::ToolInstalled;
using ::RunTool;
using ::ToolResult;

} // namespace opitest

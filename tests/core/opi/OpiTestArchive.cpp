/*
 * Builds raw tar bytes for the archive tests: a typed header through CTarHeader, a member as
 * header, data and padding, and the zero blocks that end an archive. It also reads and writes
 * whole files, throwing on any failure so a broken fixture stops a test instead of leaving it to
 * check the wrong bytes.
 */
#include "tests/core/opi/OpiTestArchive.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace opitest {

CTarHeader MakeHeader(const std::string& path, std::uint64_t size, char typeFlag)
{
    CTarHeader header;
    // A path one ustar header cannot hold is refused here, so these fixtures never contain a
    // long-name member.
    if (!header.SetPath(path))
        throw std::invalid_argument("path does not fit a tar header: " + path);
    header.SetSize(size);
    header.SetMode(typeFlag == '5' ? 2 : CTarHeader::kReadWriteModeFlags); // folders 0777, files 0666
    header.SetMTime(0);
    CTarHeader::Block block = header.GetBlock();
    // The type flag is patched into the raw block at its ustar offset; that changes the bytes, so
    // the checksum is computed afterwards.
    block[156] = typeFlag;
    CTarHeader typed(block);
    typed.UpdateChecksum();
    return typed;
}

QByteArray Member(const CTarHeader& header, const QByteArray& data)
{
    QByteArray bytes(header.GetBlock().data(), CTarHeader::kBlockSize);
    bytes += data;
    // Bytes up to the next block boundary: 1025 bytes of data get 511, while 512 and 0 get none.
    const qsizetype padding = (CTarHeader::kBlockSize - data.size() % CTarHeader::kBlockSize) % CTarHeader::kBlockSize;
    bytes += QByteArray(padding, '\0');
    return bytes;
}

QByteArray Member(const std::string& path, const QByteArray& data)
{
    return Member(MakeHeader(path, static_cast<std::uint64_t>(data.size())), data);
}

QByteArray ZeroBlocks(int count)
{
    return QByteArray(count * static_cast<qsizetype>(CTarHeader::kBlockSize), '\0');
}

QByteArray Pattern(qsizetype size, char seed)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
    return bytes;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace opitest

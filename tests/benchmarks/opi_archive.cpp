// Writes a 64 MiB project archive the way a backup does, reads it back
// member by member, rewrites its memo, and times GNU tar on the same files
// in the same run for comparison.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CStorageOPIFile.h"
#include "core/CTarHeader.h"

namespace {

constexpr int FileCount = 16;
// 16 files of 4 MiB each, read and written in 1 MiB chunks.
constexpr qint64 FileSize = 4 << 20; // 16 x 4 MiB = 64 MiB
constexpr qint64 Chunk = 1 << 20;

// Built once and shared by every benchmark; the temporary folder and all archives written into it
// go away with it.
struct Project
{
    QTemporaryDir dir;
    // In the order they were written, which is also the order of the archive's members.
    std::vector<QString> members; // member paths, relative to dir
    // Sum of the members' contents only, without headers or padding; every benchmark reports its
    // throughput against it.
    qint64 totalBytes = 0;

    QString Path(const QString& name) const { return dir.filePath(name); }
};

const Project& TheProject()
{
    // A function-local static, so the 64 MiB of files are written once, on first use, by whichever
    // benchmark runs first.
    static const std::unique_ptr<Project> project = [] {
        auto p = std::make_unique<Project>();
        QDir(p->dir.path()).mkdir("MYSONG");
        QByteArray data(FileSize, '\0');
        for (int f = 0; f < FileCount; ++f) {
            // The byte depends on its position, the file index and its 4 KiB stretch, so no two
            // files and no two stretches are equal.
            for (qint64 i = 0; i < FileSize; ++i)
                data[i] = static_cast<char>(i * 131 + f * 7 + (i >> 12));
            const QString name = QString("MYSONG/TRACK%1.WAV").arg(f, 2, 10, QChar('0'));
            QFile file(p->Path(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
                throw std::runtime_error("cannot write the project files");
            p->members.push_back(name);
            p->totalBytes += FileSize;
        }
        QFile memo(p->Path("MYSONG/memo.txt"));
        memo.open(QIODevice::WriteOnly);
        memo.write("Session notes\n");
        p->members.push_back("MYSONG/memo.txt");
        // "Session notes\n" is 13 characters plus the newline.
        p->totalBytes += 14;
        return p;
    }();
    return *project;
}

// Lays out each member as a header block, its data and zero padding up to a whole block, then ends
// with two zero blocks, the tar end-of-archive marker.
void WriteArchive(const Project& p, const QString& archivePath)
{
    CStorageOPIFile archive(archivePath);
    if (!archive.OpenWriteOnly())
        throw std::runtime_error("cannot create the archive");
    static const char zeros[CTarHeader::kBlockSize] = {};
    for (const QString& member : p.members) {
        QFile file(p.Path(member));
        file.open(QIODevice::ReadOnly);
        CTarHeader header;
        header.SetPath(member.toStdString());
        header.SetSize(static_cast<std::uint64_t>(file.size()));
        header.SetMode(CTarHeader::kReadWriteModeFlags);
        // A fixed time keeps every written archive byte-for-byte the same.
        header.SetMTime(0);
        header.UpdateChecksum();
        archive.Write(header.GetBlock().data(), CTarHeader::kBlockSize);
        // Copies in 1 MiB chunks until a read returns nothing.
        for (QByteArray chunk; !(chunk = file.read(Chunk)).isEmpty();)
            archive.Write(chunk.constData(), chunk.size());
        // The outer modulo makes the padding zero when the size is already a multiple of the
        // block; the 14-byte memo gets a block minus 14 bytes of zeros.
        const qint64 padding = (CTarHeader::kBlockSize - file.size() % CTarHeader::kBlockSize) % CTarHeader::kBlockSize;
        archive.Write(zeros, padding);
    }
    archive.Write(zeros, CTarHeader::kBlockSize);
    archive.Write(zeros, CTarHeader::kBlockSize);
}

// Runs in the project folder so paths are relative, discards standard output, and waits without a
// limit; returns the exit code, or -1 if tar did not exit normally.
qint64 RunTar(const Project& p, const QStringList& arguments)
{
    QProcess tar;
    tar.setWorkingDirectory(p.dir.path());
    tar.setStandardOutputFile(QProcess::nullDevice());
    tar.start("tar", arguments);
    tar.waitForFinished(-1);
    return tar.exitStatus() == QProcess::NormalExit ? tar.exitCode() : -1;
}

void BM_WriteArchive(benchmark::State& state)
{
    const Project& p = TheProject();
    for (auto _ : state)
        WriteArchive(p, p.Path("written.opi"));
    state.SetBytesProcessed(state.iterations() * p.totalBytes);
}

void BM_TarCreate(benchmark::State& state)
{
    const Project& p = TheProject();
    if (QStandardPaths::findExecutable("tar").isEmpty()) {
        state.SkipWithError("tar is not installed");
        return;
    }
    for (auto _ : state) {
        // ustar, with the same relative member paths as WriteArchive; each run rewrites tar.opi.
        if (RunTar(p, {"--format=ustar", "-cf", "tar.opi", "MYSONG"}) != 0)
            state.SkipWithError("tar -cf failed");
    }
    state.SetBytesProcessed(state.iterations() * p.totalBytes);
}

void BM_ReadArchive(benchmark::State& state)
{
    const Project& p = TheProject();
    // Written once before the loop; each iteration reopens it and reads every member in order.
    WriteArchive(p, p.Path("read.opi"));
    QByteArray buffer(Chunk, '\0');
    for (auto _ : state) {
        CStorageOPIFile archive(p.Path("read.opi"));
        archive.OpenReadOnly();
        qint64 bytes = 0;
        for (const QString& member : p.members) {
            std::uint64_t size = 0;
            if (!archive.FindMember(member, &size))
                state.SkipWithError("member not found");
            // Reads the member's size in chunks; a zero or negative read ends this member early,
            // which the total check below reports.
            for (auto left = static_cast<qint64>(size); left > 0;) {
                const qint64 got = archive.read(buffer.data(), std::min(left, Chunk));
                if (got <= 0)
                    break;
                left -= got;
                bytes += got;
            }
            // On to the next header.
            archive.seek((archive.pos() + CTarHeader::kBlockSize - 1) / CTarHeader::kBlockSize * CTarHeader::kBlockSize);
        }
        if (bytes != p.totalBytes)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * p.totalBytes);
}

// -xOf writes every member to standard output, which RunTar sends to the null device, so nothing
// is extracted to disk.
void BM_TarExtractToNull(benchmark::State& state)
{
    const Project& p = TheProject();
    if (QStandardPaths::findExecutable("tar").isEmpty()) {
        state.SkipWithError("tar is not installed");
        return;
    }
    WriteArchive(p, p.Path("read.opi"));
    for (auto _ : state) {
        if (RunTar(p, {"-xOf", "read.opi"}) != 0)
            state.SkipWithError("tar -xOf failed");
    }
    state.SetBytesProcessed(state.iterations() * p.totalBytes);
}

void BM_ReplaceMemo(benchmark::State& state)
{
    const Project& p = TheProject();
    WriteArchive(p, p.Path("edited.opi"));
    int edit = 0;
    for (auto _ : state) {
        CStorageOPIFile archive(p.Path("edited.opi"));
        archive.OpenReadOnly();
        // The counter makes each replacement differ from the last, and its length changes, as from
        // "Edit 9" to "Edit 10".
        archive.ReplaceMember("MYSONG/memo.txt", QByteArray("Edit ") + QByteArray::number(++edit));
    }
    state.SetBytesProcessed(state.iterations() * p.totalBytes);
}

} // namespace

// Real time, since tar runs in another process and the work waits on file input and output.
BENCHMARK(BM_WriteArchive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TarCreate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadArchive)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TarExtractToNull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplaceMemo)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "tests/support/EmulatedConsole.h"
#include "tests/support/ExternalTool.h"

// GNU tar lists a project's archive with every folder and file of the
// console's project under its card path, and extracts each file
// byte-identical to the card, into `scratch` (a folder of the test's own).
inline void ExpectGnuTarReadsTheCard(const QString& archive, const CEmulatedProject& project, const QString& scratch,
                                     const QString& bankFolder = QStringLiteral("/ORVANT_VR-2200/bank001/"))
{
    ASSERT_TRUE(ToolInstalled("tar", "tar"));
    const QString folder = bankFolder + QString::fromLatin1(project.name.c_str());
    QStringList expected{folder + "/"};
    for (const CEmulatedCardFile& file : project.files)
        expected << folder + "/" + QString::fromLatin1(file.path.c_str()) + (file.directory ? "/" : "");
    const ToolResult listing = RunTool("tar", {"-tvf", archive}, scratch);
    ASSERT_EQ(listing.exitCode, 0) << listing.err.toStdString();
    QStringList listed;
    for (const QByteArray& line : listing.out.split('\n'))
        if (!line.isEmpty())
            listed << QString::fromLatin1(line).section(' ', -1);
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);

    ASSERT_TRUE(QDir(scratch).mkpath("out"));
    const ToolResult extract = RunTool("tar", {"--no-same-owner", "-xf", archive, "-C", "out"}, scratch);
    ASSERT_EQ(extract.exitCode, 0) << extract.err.toStdString();
    for (const CEmulatedCardFile& file : project.files) {
        // GNU tar extracts the card path below the folder it is given.
        const QString path = scratch + "/out" + folder + "/" + QString::fromLatin1(file.path.c_str());
        if (file.directory) {
            EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
            continue;
        }
        QFile extracted(path);
        ASSERT_TRUE(extracted.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray data = extracted.readAll();
        EXPECT_EQ(data, QByteArray(reinterpret_cast<const char*>(file.data.data()), qsizetype(file.data.size())))
            << path.toStdString();
    }
}

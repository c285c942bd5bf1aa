#include "core/CFolderSaveFile.h"

#include <cstdio>

#include <QFile>
#include <QFileInfo>

CFolderSaveFile::CFolderSaveFile(const QString& path) : m_path(path) {}

CFolderSaveFile::~CFolderSaveFile() = default;

bool CFolderSaveFile::Open()
{
    const QFileInfo atName(m_path);
    if (atName.isSymLink()) {
        // A hidden name, as the browser leaves every name beginning with a
        // dot out: a save cut short by a crash leaves nothing it lists.
        m_beside = std::make_unique<QTemporaryDir>(atName.path() + QStringLiteral("/.") + atName.fileName() +
                                                   QStringLiteral(".XXXXXX"));
        if (!m_beside->isValid())
            return false;
        m_file.setFileName(m_beside->filePath(atName.fileName()));
    } else {
        m_file.setFileName(m_path);
    }
    m_file.setDirectWriteFallback(false);
    return m_file.open(QIODevice::WriteOnly);
}

bool CFolderSaveFile::Write(const char* data, qint64 count)
{
    if (count == 0)
        return true;
    return m_file.write(data, count) == count && m_file.error() == QFileDevice::NoError;
}

bool CFolderSaveFile::Commit()
{
    if (!m_file.commit())
        return false;
    if (!m_beside)
        return true;
    // rename() replaces the link itself, never what it points to.
    const bool renamed = std::rename(QFile::encodeName(m_file.fileName()).constData(),
                                     QFile::encodeName(m_path).constData())
                         == 0;
    m_beside.reset();
    return renamed;
}

bool IsPathTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

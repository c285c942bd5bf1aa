/*
 * Builds the rows of the computer-side tree: a root row for a folder path, which lists its folder
 * lazily in openRoot, and child folder and archive rows, each reading its date and size once when
 * made. A row's path is rebuilt by walking parent links, so only the root stores a full path. A
 * rename runs checkName for the ordered refusals, then pathFor for the target, then renameOnDisk's
 * length and existence checks, and refusalText turns any result into message text.
 */
#include "Brevint/browser/CHostListItem.h"

#include "Brevint/browser/CHostListView.h"
#include "core/SafeFileName.h"
#include "projects/CProjectManager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>

namespace
{
const QString kImages = QStringLiteral(":/Brevint/images/");
const QString kArchiveSuffix = QStringLiteral(".opi");

QIcon Image(const char* name) { return QIcon(QPixmap(kImages + QString::fromLatin1(name))); }

// The name converted to 8-bit text and back is unchanged.
bool SurvivesEightBitText(const QString& name) { return QString::fromLatin1(name.toLatin1()) == name; }

// The characters of the name that a mixer's project name can not hold, each
// once and in quotes: "é", "ü".
QString CharactersNoMixerHolds(const QString& name)
{
    QStringList shown;
    // Works per code point, so a character outside the basic plane is tested and quoted whole;
    // each character is tested on its own, and a repeat is listed once.
    for (const char32_t code : name.toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        if (!CProjectManager::IsValidProjectName(character) && !shown.contains(character))
            shown.append(character);
    }
    QStringList quoted;
    for (const QString& character : shown)
        quoted.append(QLatin1Char('"') + character + QLatin1Char('"'));
    return quoted.join(QStringLiteral(", "));
}

QString WithoutTrailingSlash(QString path)
{
    // Keeps a lone "/" intact, so the file system root keeps its separator.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

CHostListItemSelectEvent::CHostListItemSelectEvent(int kind, const QString& path)
    : QEvent(TypeOf(kind))
    , m_kind(kind)
    , m_path(path)
{
}

CHostListItem::CHostListItem(CHostListView* list, const QString& path)
    : CCFListViewItem(list)
    , m_name(path)
    , m_rootLabel(path)
    , m_foldersOnly(list->foldersOnly())
    , m_root(true)
{
    m_dateText = dateText();
    resetTexts();
}

CHostListItem::CHostListItem(CHostListItem* parent, const QString& name, bool archive)
    : CCFListViewItem(parent)
    , m_name(name)
    , m_parentRow(parent)
    , m_foldersOnly(parent->m_foldersOnly)
    , m_archive(archive)
{
    if (archive) {
        const QFileInfo info(fullPath());
        // A path that is no longer a plain file shows 0 KB.
        m_size = info.isFile() ? static_cast<std::uint32_t>(info.size()) : 0;
        setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        setItemPixmap("proj_normal16.png");
    } else {
        // Folder rows never show an expand indicator; only the root row lists contents, through
        // openRoot.
        setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        setItemPixmap("folder16.png");
    }
    m_dateText = dateText();
    resetTexts();
}

QString CHostListItem::fullPath() const
{
    if (!m_parentRow)
        return m_name;
    // Example: under root "/home/u/", folder "docs" gives "/home/u/docs/" and archive "a.opi"
    // gives "/home/u/a.opi".
    return m_parentRow->fullPath() + m_name + (m_archive ? QString() : QStringLiteral("/"));
}

QString CHostListItem::textPath() const
{
    QString path = text(0);
    // Joins the shown column texts, not the stored names; the root's text already ends with "/",
    // so no separator follows it. Example: "/home/u/" and "docs" give "/home/u/docs".
    for (const CHostListItem* row = m_parentRow; row; row = row->m_parentRow)
        path.prepend(row->m_parentRow ? row->text(0) + QLatin1Char('/') : row->text(0));
    return path;
}

QString CHostListItem::dateText() const
{
    const QFileInfo info(fullPath());
    if (!info.exists())
        return {};
    return info.lastModified().toString(QStringLiteral("yyyy/MM/dd, hh:mm"));
}

void CHostListItem::resetTexts()
{
    setText(0, m_root ? m_rootLabel : m_name);
    setText(1, m_dateText);
    // Whole kilobytes by integer division: a 1500-byte archive shows "1 KB", and one under 1024
    // bytes shows "0 KB".
    setText(kSizeColumn, m_archive ? QString::number(m_size / 1024) + QStringLiteral(" KB") : QString());
}

void CHostListItem::setItemPixmap(const char* image)
{
    setIcon(0, Image(image));
}

void CHostListItem::openRoot()
{
    if (!m_root)
        return;
    setItemPixmap("folder16.png");
    // Lists only on the first open; later opens reuse the children. An unreadable folder loses its
    // indicator and returns before setExpanded, so the row stays closed.
    if (childCount() == 0) {
        if (!QDir(fullPath()).isReadable()) {
            setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
            return;
        }
        QTreeWidget* list = treeWidget();
        if (list)
            list->setUpdatesEnabled(false);
        listFolder();
        if (list)
            list->setUpdatesEnabled(true);
    }
    setExpanded(true);
}

void CHostListItem::showRootOpen(bool open)
{
    if (m_root)
        setItemPixmap(open ? "folder16.png" : "folder_closed16.png");
}

void CHostListItem::listFolder()
{
    const QFileInfoList entries = QDir(fullPath()).entryInfoList();
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Skips ".", "..", hidden entries, names starting with a dot and symbolic links; other
        // files become rows only when they are archives and the list is not folders-only.
        if (name == QLatin1String(".") || name == QLatin1String("..") || entry.isHidden())
            continue;
        if (name.startsWith(QLatin1Char('.')) || entry.isSymLink())
            continue;
        if (entry.isDir()) {
            new CHostListItem(this, name, false);
        } else if (!m_foldersOnly && name.endsWith(kArchiveSuffix, Qt::CaseInsensitive)) {
            auto* row = new CHostListItem(this, name, true);
            // Only archive rows are drag-enabled, so a folder row cannot be dragged out.
            row->setFlags(row->flags() | Qt::ItemIsDragEnabled);
        }
    }
}

CHostListItem::ERename CHostListItem::checkName(const QString& name) const
{
    // The order decides which refusal is reported: the root, unsafe names and dot names first,
    // then an archive's project-name test, and last the 8-bit test.
    if (m_root || !IsSafeFileName(name) || name.startsWith(QLatin1Char('.')))
        return ERename::kRefusedName;
    // A restore sends the archive's name to the console as the project's name.
    if (m_archive && !CProjectManager::IsValidProjectName(name))
        return ERename::kNoProjectName;
    if (!SurvivesEightBitText(name))
        return ERename::kRefusedName;
    return ERename::kDone;
}

QString CHostListItem::pathFor(const QString& name) const
{
    const QString old = WithoutTrailingSlash(fullPath());
    // Replaces the last path component: "/home/u/a.opi" renamed "b" becomes "/home/u/b.opi", and
    // the folder "/home/u/docs/" renamed "x" becomes "/home/u/x". The suffix test is
    // case-sensitive, so a file renamed "b.OPI" becomes "b.OPI.opi".
    QString renamed = old.left(old.lastIndexOf(QLatin1Char('/')) + 1) + name;
    if (QFileInfo(old).isFile() && !renamed.endsWith(kArchiveSuffix, Qt::CaseSensitive))
        renamed += kArchiveSuffix;
    return renamed;
}

QString CHostListItem::renamedPath(const QString& name) const
{
    return checkName(name) == ERename::kDone ? pathFor(name) : QString();
}

CHostListItem::ERename CHostListItem::renameOnDisk(const QString& name)
{
    const QString old = WithoutTrailingSlash(fullPath());
    // An edit that keeps the name ("x" for "x.opi") has nothing to do, and
    // says nothing of a name already on disk.
    if (!m_root && IsSafeFileName(name) && pathFor(name) == old)
        return ERename::kDone;
    const ERename refused = checkName(name);
    if (refused != ERename::kDone)
        return refused;
    const QString renamed = pathFor(name);
    // QDir::rename never replaces an existing file; the checks name the reason.
    if (!FileNameLengthOf(renamed).Fits())
        return ERename::kTooLong;
    if (QFileInfo::exists(renamed))
        return ERename::kTaken;
    return QDir().rename(old, renamed) ? ERename::kDone : ERename::kFailed;
}

QString CHostListItem::refusalText(ERename why, const QString& name) const
{
    switch (why) {
    case ERename::kDone: break;
    case ERename::kRefusedName: return QStringLiteral("\"%1\" can not be used as a name.").arg(name);
    case ERename::kNoProjectName:
        return QStringLiteral("\"%1\" can not be used as a project name.\n"
                              "A mixer can not hold %2 in a project name: the project could not be "
                              "restored under this name.")
            .arg(name, CharactersNoMixerHolds(name));
    // These two cases recompute the target through renamedPath; both results arise only after
    // checkName accepted the name, so the path is not empty.
    case ERename::kTaken: return QStringLiteral("\"%1\" already exists.").arg(QFileInfo(renamedPath(name)).fileName());
    case ERename::kTooLong:
        return QStringLiteral("Unable to rename \"%1\".\n").arg(text(0)) + FileNameTooLongText(renamedPath(name));
    case ERename::kFailed: return QStringLiteral("Unable to rename \"%1\".").arg(text(0));
    }
    return {};
}

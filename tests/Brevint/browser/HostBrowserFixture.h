/*
 * Gives host browser tests a CHostListWidget over a temporary folder, with a RecordingPrompt and
 * RecordingTransfers attached so that prompts and backup or restore requests are recorded instead
 * of carried out. A RefreshRecorder is installed as the main widget to count list refreshes. Tests
 * call Panel() first, because List, Row, ChildNames and Select read the panel made last. Deliver
 * flushes posted events so their effects can be checked. TearDown destroys the panel before it
 * removes the main widget.
 */
#pragma once

#include "Brevint/browser/CArchiveTransfers.h"
#include "Brevint/browser/CHostListItem.h"
#include "Brevint/browser/CHostListView.h"
#include "Brevint/browser/CHostListWidget.h"
#include "Brevint/mainwindow/MainWidget.h"
#include "link/CProjectEvent.h"
#include "tests/support/RecordingPrompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Stands for the main window: counts the list's "Item renamed" refreshes.
class RefreshRecorder : public QWidget
{
public:
    int refreshes = 0;

protected:
    void customEvent(QEvent* event) override
    {
        // Any event that is not a CProjectEvent casts to null and is ignored, as is a list change
        // with any other name.
        if (const auto* project = dynamic_cast<const CProjectEvent*>(event);
            project && project->GetKind() == CProjectEvent::kArchiveListChanged &&
            project->Name() == QStringLiteral("Item renamed"))
            ++refreshes;
    }
};

// Records the backups and restores the browser asks for.
class RecordingTransfers : public CArchiveTransfers
{
public:
    struct CBackup
    {
        tToken token;
        QStringList names;
        QString folder;
    };
    struct CRestore
    {
        tToken token;
        QStringList paths;
    };

    void BackupProjects(tToken token, const QStringList& names, const QString& folder) override
    {
        backups.push_back({token, names, folder});
    }
    void RestoreProjects(tToken token, const QStringList& paths) override { restores.push_back({token, paths}); }
    // readyToken starts as kNoToken, so by default only a query with kNoToken finds the mixer
    // ready, and clearing ready refuses every token.
    bool IsMixerReady(tToken token) const override { return ready && token == readyToken; }

    bool ready = true;
    tToken readyToken = kNoToken;
    std::vector<CBackup> backups;
    std::vector<CRestore> restores;
};

// A panel over a temporary folder, with a scripted prompt, recorded transfers
// and a main widget that counts refreshes.
class HostBrowserFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        SetMainWidget(&m_mainWidget);
    }

    void TearDown() override
    {
        // The panel goes first, while the main widget it was built with is still installed.
        m_panel.reset();
        SetMainWidget(nullptr);
    }

    // The folder's path with "/" at the end, as the browser shows folders.
    QString Folder() const { return m_folder.path() + QLatin1Char('/'); }
    // PathOf("a.opi") gives "<temporary folder>/a.opi", and a name ending in "/" gives a folder
    // path in the browser's form.
    QString PathOf(const QString& name) const { return Folder() + name; }

    void WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // ASSERT_* in a void helper returns only from the helper, so the calling test goes on
        // after a failure here.
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QByteArray ReadFile(const QString& name) const
    {
        QFile file(PathOf(name));
        // A missing or unreadable file gives the same empty bytes as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void MakeFolder(const QString& name) const { ASSERT_TRUE(QDir(Folder()).mkpath(name)); }

    CHostListWidget& Panel(const QString& start = QString())
    {
        // Each call replaces the previous panel and destroys it. Only a null start means the
        // temporary folder, so an empty but non-null string is passed on as it is.
        m_panel = std::make_unique<CHostListWidget>(nullptr, start.isNull() ? Folder() : start,
                                                    QStringLiteral("Your Host Computer"), false);
        m_panel->setPrompt(&m_prompt);
        // The prompt and transfers are attached to each new panel, and they outlive it because
        // m_panel is declared after them and is destroyed first.
        m_panel->listView()->setTransfers(&m_transfers);
        return *m_panel;
    }
    CHostListView& List() { return *m_panel->listView(); }

    // The root's child row with that name, or null.
    CHostListItem* Row(const QString& name)
    {
        CHostListItem* root = List().rootItem();
        // Only the root's direct children are searched, and the first row with that text is taken.
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->text(0) == name)
                return dynamic_cast<CHostListItem*>(root->child(i));
        return nullptr;
    }
    QStringList ChildNames()
    {
        QStringList names;
        CHostListItem* root = List().rootItem();
        for (int i = 0; root && i < root->childCount(); ++i)
            names.append(root->child(i)->text(0));
        return names;
    }
    void Select(const QStringList& names)
    {
        // The selection becomes exactly the given names, and a missing name stops the helper with
        // the earlier names already selected.
        List().clearSelection();
        for (const QString& name : names) {
            CHostListItem* row = Row(name);
            ASSERT_NE(row, nullptr) << name.toStdString();
            row->setSelected(true);
        }
    }
    static void Deliver() { QCoreApplication::sendPostedEvents(); }

    QTemporaryDir m_folder;
    RefreshRecorder m_mainWidget;
    RecordingPrompt m_prompt;
    RecordingTransfers m_transfers;
    std::unique_ptr<CHostListWidget> m_panel;
};

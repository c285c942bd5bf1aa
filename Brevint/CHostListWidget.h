#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// The "Your Host Computer" panel: the computer-side browser of the main window.
class CHostListWidget : public QWidget
{
    Q_OBJECT

public:
    CHostListWidget(QWidget* parent, const QString& startFolder, const QString& name, bool compact);

    // The folder shown, ending with "/".
    QString currentDir() const { return m_folder; }
    // Reads the folder again.
    void refresh() {}
    // The list of the folder's archives, which takes the focus, and its operations.
    QWidget* listView() const { return nullptr; }
    void renameSelectedItem() {}
    void deleteSelectedFiles() {}
    void editSelectedMemo() {}
    // The selected rows' texts, in list order.
    QStringList selectedItemTexts() const { return {}; }

private:
    QString m_folder;
    QString m_name;
    bool m_compact;
};

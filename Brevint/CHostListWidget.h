#pragma once

#include <QString>
#include <QWidget>

// The "Your Host Computer" panel: the computer-side browser of the main window.
class CHostListWidget : public QWidget
{
    Q_OBJECT

public:
    CHostListWidget(QWidget* parent, const QString& startFolder, const QString& name, bool compact);

    // The folder shown, ending with "/".
    QString currentDir() const { return m_folder; }

private:
    QString m_folder;
    QString m_name;
    bool m_compact;
};

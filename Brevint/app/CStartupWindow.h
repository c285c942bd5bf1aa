#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

class QCloseEvent;
class QHBoxLayout;
class QMouseEvent;
class QPushButton;
class QVBoxLayout;

// A label that opens its address with the desktop when pressed. A plain text
// is wrapped in a link so that it looks like one.
class CUrlLabel : public QLabel
{
public:
    CUrlLabel(const QString& text, QWidget* parent = nullptr);

    const QString& address() const { return m_address; }
    void setAddress(const QString& address) { m_address = address; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setupLink();

    QString m_address;
};

// The dialog shown in place of the main window when the search found no
// console: says so, gives a hint, links to the read-me beside the program and
// offers "Quit". Closing it any way ends the program, so no copy is left
// running without a window (and holding the single-instance lock).
class CStartupWindow : public QWidget
{
    Q_OBJECT

public:
    static const QString& UsbHintText();
    static const QString& PortsInUseText();
    static const QString& VersionText();

    CStartupWindow(QWidget* mainWindow, Qt::WindowFlags flags);
    ~CStartupWindow() override;

    QString hintText() const;
    void setHintText(const QString& text);
    // Shows the ports-in-use hint and fits the window to it.
    void showPortsInUseHint();

    // Opens an address with the desktop; the link and the label use it.
    static void openLink(const QString& address);

    // What offlineRequested does beyond hiding this window: mark the search
    // offline and show the main window. Set by the application.
    void setOfflineHandler(std::function<void()> handler) { m_offlineHandler = std::move(handler); }

public slots:
    void offlineRequested();
    void aboutRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_mainWindow;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_hintLabel = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QHBoxLayout* m_buttonLayout = nullptr;
    QPushButton* m_quitButton = nullptr;
    QString m_versionText;
    std::function<void()> m_offlineHandler;
};

#pragma once

#include "link/MixerToken.h"

#include <QFont>

#include <cstdint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CArrowButton;
class CFirmwareUpdater;
class CMidiManager;
class CMixerRegistry;
class CPrompt;
class CProgressWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The window in which the user updates a console's firmware from an OFI file:
// the chosen console and its version, the file (open dialog or drop) with its
// versions, a "More Info" grid comparing both, and "Update", which starts the
// transfer through the firmware updater with a progress display of its own.
// Built once, hidden; "Close" only hides it, and while an update runs the
// window neither closes nor takes another file.
class CFirmwareWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 290;
    static constexpr int kOpenedHeight = 510;

    // Over the process-wide updater, registry and MIDI manager, with real boxes.
    CFirmwareWindow(QWidget* parent, Qt::WindowFlags flags);
    // Over the given ones; they outlive the window.
    CFirmwareWindow(QWidget* parent, Qt::WindowFlags flags, CFirmwareUpdater& updater, CMixerRegistry& registry,
                    CMidiManager& midi, CPrompt& prompt);
    ~CFirmwareWindow() override;

    // Every label, the grid and "Update" from the registry and the updater.
    void updateFirmwareInfo();
    // Loads the file (from the command line, the dialog or a drop); false
    // for an empty path, a name without ".ofi", an unreadable file, or while
    // an update runs (then nothing changes).
    bool openFirmwareFile(const QString& path);
    // Hides the progress display once it reports a cancel.
    void checkProgressCancelled();
    // The target here and in the updater, without the refresh.
    void setTargetMixer(tToken token);
    void fillMixerCombo();
    // The file-open dialog, as "Open" shows it.
    void openFile() { openButton(); }
    tToken targetMixer() const { return m_target; }

    // Where "More Info" learns whether Shift is held; tests replace it.
    void setKeyboardModifiers(std::function<Qt::KeyboardModifiers()> modifiers) { m_modifiers = std::move(modifiers); }

    // For tests and the main window.
    CProgressWidget* progressWidget() const { return m_progress; }
    QComboBox* mixerCombo() const { return m_mixerCombo; }
    QPushButton* updateButton() const { return m_updateButton; }
    QPushButton* openButtonWidget() const { return m_openButton; }
    CArrowButton* arrowButton() const { return m_arrowButton; }
    QCheckBox* forceBox() const { return m_forceBox; }
    QGroupBox* moreInfoBox() const { return m_moreInfoBox; }
    QWidget* buttonRow() const { return m_buttonRow; }
    QLabel* currentVersionLabel() const { return m_currentVersion; }
    QLabel* fileCaptionLabel() const { return m_fileCaption; }
    QLabel* locationCaptionLabel() const { return m_locationCaption; }
    QLabel* fileVersionLabel() const { return m_fileVersion; }
    QLabel* pathLabel() const { return m_pathLabel; }
    QLabel* consoleMainCell() const { return m_consoleMain; }
    QLabel* consoleBootCell() const { return m_consoleBoot; }
    QLabel* fileMainCell() const { return m_fileMain; }
    QLabel* fileBootCell() const { return m_fileBoot; }
    QLabel* mainStatusCell() const { return m_mainStatus; }
    QLabel* bootStatusCell() const { return m_bootStatus; }
    const QString& filePath() const { return m_filePath; }

signals:
    void FirmwareUpdateStarted();

public slots:
    virtual void show();
    void RebootMixer();
    void openButton();
    void setMoreInfoBox();
    void burnFirmware();
    void MixerSelected(int index);
    void test();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Shows the warnings held while the main window was hidden once it shows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Without a prompt, real boxes of the window's own.
    CFirmwareWindow(QWidget* parent, Qt::WindowFlags flags, CFirmwareUpdater& updater, CMixerRegistry& registry,
                    CMidiManager& midi, CPrompt* prompt);
    void build();
    void buildMixerStatus();
    void buildFileStatus();
    void buildMoreInfo();
    void buildButtonRow();
    QLabel* valueLabel(QWidget* parent, int x, int y, int width, int height, const QString& text = {});
    bool canUpdate() const;
    void updateFileStatus();
    // A modeless box; held while the main window (the parent) is hidden.
    void showWarning(const QString& text);
    void showHeldWarnings();
    void setTarget(tToken token);

    CFirmwareUpdater& m_updater;
    CMixerRegistry& m_registry;
    CMidiManager& m_midi;
    std::unique_ptr<CPrompt> m_ownPrompt;
    CPrompt& m_prompt;
    QFont m_valueFont;
    QComboBox* m_mixerCombo = nullptr;
    QGroupBox* m_mixerStatus = nullptr;
    QGroupBox* m_fileStatus = nullptr;
    QGroupBox* m_moreInfoBox = nullptr;
    QWidget* m_buttonRow = nullptr;
    QPushButton* m_updateButton = nullptr;
    QString m_filePath;
    QStringList m_heldWarnings;
    QLabel* m_currentVersion = nullptr;
    QLabel* m_fileCaption = nullptr;
    QLabel* m_locationCaption = nullptr;
    QLabel* m_fileVersion = nullptr;
    QLabel* m_pathLabel = nullptr;
    QPushButton* m_openButton = nullptr;
    QWidget* m_arrowHolder = nullptr;
    CArrowButton* m_arrowButton = nullptr;
    QLabel* m_consoleMain = nullptr;
    QLabel* m_consoleBoot = nullptr;
    QLabel* m_mainStatus = nullptr;
    QLabel* m_fileMain = nullptr;
    QLabel* m_fileBoot = nullptr;
    QLabel* m_bootStatus = nullptr;
    QCheckBox* m_forceBox = nullptr;
    CProgressWidget* m_progress = nullptr;
    tToken m_target = kNoToken;
    std::vector<tToken> m_tokens;
    std::function<Qt::KeyboardModifiers()> m_modifiers;
};

// "1.50 (3)", or "BL1.02 (Unknown)" in the boot-loader form: "BL" in front
// unless the text has it, then the number, or the fallback for 0.
QString FirmwareVersionText(const QString& text, std::uint32_t number, const QString& fallback, bool bootLoader);
// "Not Possible", "Not Recommended", "Not Required" or "Required", and
// whether it is drawn red.
QString FirmwareStatusText(int status, bool* red = nullptr);
// The path with a break allowed after every "/", so a long path wraps there.
QString WrappablePath(const QString& path);

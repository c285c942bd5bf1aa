/*
 * Builds and drives the firmware update window: fixed-geometry group boxes show the selected
 * mixer's versions from the registry, and the loaded file's versions and update statuses from the
 * updater. The user picks a mixer in the combo, which is filled on show while the registry search
 * is online, then opens or drops an .ofi file and presses Update. Before starting, Update may ask
 * to confirm a boot loader update and closes the time code input unless a console uses it; the
 * updater then reports to the window's own progress widget. After each change of target or file,
 * updateFirmwareInfo refreshes the labels and the enabled buttons; while the updater is busy,
 * opening another file and closing are refused. Warnings go through the prompt, held back until
 * the parent window is shown.
 */
#include "Brevint/firmware/CFirmwareWindow.h"

#include "Brevint/firmware/CArrowButton.h"
#include "Brevint/preferences/CPreferenceWindow.h"
#include "Brevint/common/CProgressWidget.h"
#include "Brevint/common/CWidgetPrompt.h"
#include "Brevint/common/TextureBackground.h"
#include "core/CPrompt.h"
#include "link/CFirmwareReceiver.h"
#include "link/CFirmwareUpdater.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "link/CVRCommunicator.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

const QString kNoFile = QStringLiteral("No File Selected.");
const QString kInvalidFile = QStringLiteral("Invalid OFI file.");
const QString kWrongTarget = QStringLiteral("This file does not match the target mixer.");
const QString kUnknown = QStringLiteral("Unknown");
const QString kFilter = QStringLiteral("ORVANT Firmware updater file (*.ofi)");
const QString kOfi = QStringLiteral(".ofi");
// A zero-width space, inserted after each slash of a path so that a word-wrapping label may break
// a long path there.
constexpr QChar kBreakOpportunity(0x200B);

QString FromWide(const std::u16string& text) { return QString::fromStdU16String(text); }

QFont CaptionFont()
{
    QFont font;
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

// The text and its red flag come from FirmwareStatusText; the colour is set in every colour group,
// so a red status stays red when the window is inactive or disabled.
void SetStatus(QLabel& label, int status)
{
    bool red = false;
    label.setText(FirmwareStatusText(status, &red));
    QPalette palette = label.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, red ? Qt::red : Qt::black);
    label.setPalette(palette);
}

} // namespace

// Example: text "1.2", number 345 and bootLoader true give "BL1.2 (345)"; number 0 with fallback
// "Unknown" gives "BL1.2 (Unknown)". A text that already contains "BL" anywhere is not prefixed
// again.
QString FirmwareVersionText(const QString& text, std::uint32_t number, const QString& fallback, bool bootLoader)
{
    QString version = text;
    if (bootLoader && !version.contains(QStringLiteral("BL")))
        version.prepend(QStringLiteral("BL"));
    return version + QStringLiteral(" (") + (number != 0 ? QString::number(number) : fallback) + QLatin1Char(')');
}

// Statuses are indexed 0 to 3; any other value is shown as index 0, "Not Possible". A null red
// pointer only skips the colour flag.
QString FirmwareStatusText(int status, bool* red)
{
    static const struct
    {
        const char* text;
        bool red;
    } statuses[] = {
        {"Not Possible", false},
        {"Not Recommended", true},
        {"Not Required", false},
        {"Required", true},
    };
    if (status < 0 || status > 3)
        status = 0;
    if (red)
        *red = statuses[status].red;
    return QString::fromLatin1(statuses[status].text);
}

// Example: "/home/a.ofi" becomes "/", a break opportunity, "home/", another break opportunity,
// then "a.ofi"; the characters shown are unchanged.
QString WrappablePath(const QString& path)
{
    QString shown = path;
    shown.replace(QLatin1Char('/'), QStringLiteral("/") + kBreakOpportunity);
    return shown;
}

// Uses the global updater, registry and MIDI manager and no prompt, so the window makes and owns a
// CWidgetPrompt.
CFirmwareWindow::CFirmwareWindow(QWidget* parent, Qt::WindowFlags flags)
    : CFirmwareWindow(parent, flags, GetFirmwareUpdater(), GetMixerRegistry(), GetMidiManager(), nullptr)
{
}

CFirmwareWindow::CFirmwareWindow(QWidget* parent, Qt::WindowFlags flags, CFirmwareUpdater& updater,
                                 CMixerRegistry& registry, CMidiManager& midi, CPrompt& prompt)
    : CFirmwareWindow(parent, flags, updater, registry, midi, &prompt)
{
}

// With a null prompt, m_prompt refers to the CWidgetPrompt the window owns; otherwise it refers to
// the caller's prompt, which must live as long as the window. m_modifiers reads the live keyboard
// modifiers when called.
CFirmwareWindow::CFirmwareWindow(QWidget* parent, Qt::WindowFlags flags, CFirmwareUpdater& updater,
                                 CMixerRegistry& registry, CMidiManager& midi, CPrompt* prompt)
    : QWidget(parent, flags)
    , m_updater(updater)
    , m_registry(registry)
    , m_midi(midi)
    , m_ownPrompt(prompt ? nullptr : std::make_unique<CWidgetPrompt>())
    , m_prompt(prompt ? *prompt : *m_ownPrompt)
    , m_modifiers([] { return QApplication::keyboardModifiers(); })
{
    setObjectName(QStringLiteral("Firmware Updater"));
    setAcceptDrops(true);
    SetStripTextureBackground(*this);
    setFixedSize(kWidth, kHeight);
    m_valueFont.setPointSize(10);
    m_valueFont.setWeight(QFont::Normal);
    // build must come first: updateFirmwareInfo writes into the labels it creates.
    build();
    updateFirmwareInfo();
    // Watches the parent's show events so that warnings held while it was hidden can be shown once
    // it appears.
    if (parent)
        parent->installEventFilter(this);
}

CFirmwareWindow::~CFirmwareWindow() = default;

QLabel* CFirmwareWindow::valueLabel(QWidget* parent, int x, int y, int width, int height, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setFont(m_valueFont);
    label->setGeometry(x, y, width, height);
    return label;
}

void CFirmwareWindow::build()
{
    buildMixerStatus();
    buildFileStatus();
    // The arrow sits at y 230, between the file status box (y 60 to 210) and the more-info box and
    // button row, which both start at y 246.
    m_arrowHolder = new QWidget(this);
    m_arrowHolder->move(10, 230);
    m_arrowButton = new CArrowButton(m_arrowHolder);
    m_arrowHolder->resize(m_arrowButton->size());
    buildMoreInfo();
    buildButtonRow();
    // noWait is true: the progress window never pumps events after a call, refuses to close, and
    // announces the end of the firmware update at 100 %.
    m_progress = new CProgressWidget(this, true);

    // activated fires on the user's choice, not when fillMixerCombo sets the index.
    connect(m_mixerCombo, &QComboBox::activated, this, &CFirmwareWindow::MixerSelected);
    connect(m_openButton, &QPushButton::clicked, this, &CFirmwareWindow::openButton);
    connect(m_arrowButton, &QAbstractButton::clicked, this, &CFirmwareWindow::setMoreInfoBox);
    connect(m_updateButton, &QPushButton::clicked, this, &CFirmwareWindow::burnFirmware);
}

void CFirmwareWindow::buildMixerStatus()
{
    m_mixerStatus = new QGroupBox(QStringLiteral("Mixer Status"), this);
    m_mixerStatus->setGeometry(10, 0, 580, 60);
    m_mixerCombo = new QComboBox(m_mixerStatus);
    m_mixerCombo->setGeometry(10, 23, 230, 20);
    QLabel* caption = valueLabel(m_mixerStatus, 250, 20, 100, 30, QStringLiteral("Current Version ="));
    // As wide as its text in the font at hand, the version right after it.
    caption->resize(std::max(caption->width(), caption->sizeHint().width()), caption->height());
    const int versionLeft = std::max(355, caption->geometry().right() + 6);
    m_currentVersion = valueLabel(m_mixerStatus, versionLeft, 20, std::min(200, 570 - versionLeft), 30);
}

void CFirmwareWindow::buildFileStatus()
{
    m_fileStatus = new QGroupBox(QStringLiteral("File Status"), this);
    m_fileStatus->setGeometry(10, 60, 580, 150);
    m_fileCaption = valueLabel(m_fileStatus, 10, 20, 110, 30);
    m_fileVersion = valueLabel(m_fileStatus, 120, 20, 350, 30);
    m_locationCaption = valueLabel(m_fileStatus, 10, 50, 100, 30);
    // Sixty pixels high and word-wrapped, so a path from WrappablePath can take several lines.
    m_pathLabel = valueLabel(m_fileStatus, 120, 57, 400, 60);
    m_pathLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pathLabel->setWordWrap(true);
    m_openButton = new QPushButton(QStringLiteral("Open"), m_fileStatus);
    m_openButton->setGeometry(475, 100, 95, 32);
    // As the default button, Open answers Enter.
    m_openButton->setDefault(true);
}

void CFirmwareWindow::buildMoreInfo()
{
    m_moreInfoBox = new QGroupBox(this);
    // Starts at the same y as the button row; setMoreInfoBox moves the row below it when the box
    // opens.
    m_moreInfoBox->setGeometry(10, 246, 580, 210);
    m_moreInfoBox->setFixedSize(580, 210);
    const QFont caption = CaptionFont();
    const struct
    {
        const char* text;
        int x, y;
    } captions[] = {
        {"Mixer", 10, 50},       {"Updater file", 10, 80}, {"Download", 10, 110},
        {"Main OS", 160, 20},    {"Boot Loader", 360, 20},
    };
    for (const auto& c : captions) {
        auto* label = new QLabel(QString::fromLatin1(c.text), m_moreInfoBox);
        label->setFont(caption);
        // The row captions in the left column are 150 wide, the column headers 200.
        label->setGeometry(c.x, c.y, c.x == 10 ? 150 : 200, 30);
    }
    m_consoleMain = valueLabel(m_moreInfoBox, 160, 50, 200, 30);
    m_consoleBoot = valueLabel(m_moreInfoBox, 360, 50, 200, 30);
    m_fileMain = valueLabel(m_moreInfoBox, 160, 80, 200, 30);
    m_fileBoot = valueLabel(m_moreInfoBox, 360, 80, 200, 30);
    m_mainStatus = valueLabel(m_moreInfoBox, 160, 110, 200, 30, QStringLiteral("N/A"));
    m_bootStatus = valueLabel(m_moreInfoBox, 360, 110, 200, 30, QStringLiteral("N/A"));
    m_forceBox = new QCheckBox(QStringLiteral("Force update boot sector"), m_moreInfoBox);
    m_forceBox->setGeometry(10, 170, 200, 30);
    // Stays hidden until the arrow is checked.
    m_moreInfoBox->hide();
}

void CFirmwareWindow::buildButtonRow()
{
    m_buttonRow = new QWidget(this);
    m_buttonRow->setGeometry(10, 246, 580, 35);
    m_updateButton = new QPushButton(QStringLiteral("Update"), m_buttonRow);
    m_updateButton->setGeometry(370, 0, 95, 32);
    m_updateButton->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("Close"), m_buttonRow);
    close->setGeometry(475, 0, 95, 32);
    // Close only hides the window; its widgets and state stay for the next show.
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
}

bool CFirmwareWindow::canUpdate() const { return m_updater.CanUpdate(); }

void CFirmwareWindow::updateFirmwareInfo()
{
    // Versions are read for m_target, which stays kNoToken until a target is set.
    m_currentVersion->setText(FromWide(m_registry.MainVersionTextOf(m_target)));
    m_consoleMain->setText(FirmwareVersionText(FromWide(m_registry.MainVersionTextOf(m_target)),
                                               m_registry.MainVersionNumberOf(m_target), kUnknown, false));
    m_consoleBoot->setText(FirmwareVersionText(FromWide(m_registry.BootLoaderVersionTextOf(m_target)),
                                               m_registry.BootLoaderVersionNumberOf(m_target), kUnknown, true));
    updateFileStatus();
    // A message in the file's main cell ("This file does not match the
    // target mixer.") leaves the boot cell empty: it may run on into it.
    m_fileMain->resize(m_fileBoot->text().isEmpty() ? m_fileBoot->geometry().right() - m_fileMain->x() + 1 : 200,
                       m_fileMain->height());
    // Comes after updateFileStatus, since the updater's answer depends on the file loaded.
    m_updateButton->setEnabled(canUpdate());
    // No other file while one is being flashed.
    m_openButton->setEnabled(!m_updater.IsBusy());
}

void CFirmwareWindow::updateFileStatus()
{
    // The path is null only until the first file is chosen, because openFirmwareFile refuses an
    // empty path before storing it.
    if (m_filePath.isNull()) {
        m_fileCaption->setText(kNoFile);
        m_locationCaption->clear();
        m_fileVersion->clear();
        m_fileMain->setText(kNoFile);
        m_fileBoot->clear();
        return;
    }
    m_fileCaption->setText(QStringLiteral("Version:"));
    m_locationCaption->setText(QStringLiteral("Location:"));
    m_pathLabel->setText(WrappablePath(m_filePath));
    // Checked in order: no image gives "Invalid OFI file.", an image for another mixer gives the
    // mismatch message, and only a fitting image shows versions and statuses.
    if (!m_updater.HasImage()) {
        m_fileVersion->setText(kInvalidFile);
        m_fileMain->setText(kInvalidFile);
        m_fileBoot->clear();
        return;
    }
    if (!m_updater.ImageFitsTarget()) {
        m_fileVersion->setText(kWrongTarget);
        m_fileMain->setText(kWrongTarget);
        m_fileBoot->clear();
        return;
    }
    const QString date = QString::fromStdString(m_updater.ImageDateText());
    const std::uint32_t build = m_updater.ImageBuildNumber();
    m_fileVersion->setText(FromWide(m_updater.ImageMainVersion()));
    // The image's date stands in for the build number when that number is 0.
    m_fileMain->setText(FirmwareVersionText(FromWide(m_updater.ImageMainVersion()), build, date, false));
    m_fileBoot->setText(FirmwareVersionText(FromWide(m_updater.ImageBootLoaderVersion()), build, date, true));
    SetStatus(*m_mainStatus, m_updater.MainOsUpdateStatus());
    SetStatus(*m_bootStatus, m_updater.BootLoaderUpdateStatus());
}

bool CFirmwareWindow::openFirmwareFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    // The image being flashed stays, and so do its path and labels.
    if (m_updater.IsBusy())
        return false;
    // The extension may appear anywhere in the path, in any case; loading then decides whether the
    // file is valid.
    if (!path.contains(kOfi, Qt::CaseInsensitive)) {
        showWarning(QStringLiteral("Not a OFI file."));
        return false;
    }
    // Stored before loading, so the location shows the chosen file even when it turns out invalid.
    m_filePath = path;
    const bool loaded = m_updater.LoadImage(path.toStdU16String());
    updateFirmwareInfo();
    if (!loaded)
        showWarning(kInvalidFile);
    else if (!m_updater.ImageFitsTarget())
        showWarning(kWrongTarget);
    // A file for another mixer still counts as loaded: only the warning tells the user.
    return loaded;
}

void CFirmwareWindow::openButton()
{
    if (m_updater.IsBusy())
        return;
    // An empty answer, such as a cancelled dialog, is refused by openFirmwareFile; the dialog
    // starts at the current file.
    openFirmwareFile(m_prompt.OpenFileName(QString(), m_filePath, kFilter));
    // Also covers the cases where openFirmwareFile returned before refreshing the window.
    m_updateButton->setEnabled(canUpdate());
}

void CFirmwareWindow::showWarning(const QString& text)
{
    // Raised before the main window is up (a file named on the command line),
    // the box would be covered by it as it comes up: it waits for it.
    if (parentWidget() && !parentWidget()->isVisible()) {
        // Held in order and shown when the parent's show event reaches eventFilter.
        m_heldWarnings.append(text);
        return;
    }
    CPrompt::CMessage message;
    message.icon = CPrompt::EIcon::kWarning;
    message.title = QStringLiteral("Warning");
    message.text = text;
    // The window is window-modal over the main window: a box owned there
    // would take no input while this window is open.
    message.withoutParent = true;
    m_prompt.Warn(message);
}

bool CFirmwareWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Queued: the main window is mapped on its way out of the show, and the
    // boxes come after it, above it.
    if (watched == parentWidget() && event->type() == QEvent::Show && !m_heldWarnings.isEmpty())
        QMetaObject::invokeMethod(this, &CFirmwareWindow::showHeldWarnings, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void CFirmwareWindow::showHeldWarnings()
{
    // The list is emptied before the loop, so a warning held again goes into the fresh list, not
    // the one being walked.
    const QStringList held = std::exchange(m_heldWarnings, {});
    for (const QString& text : held)
        showWarning(text);
}

void CFirmwareWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering accepts URLs, text or images; the drop itself refuses anything but a URI list.
    const QMimeData* mime = event->mimeData();
    if (mime && (mime->hasUrls() || mime->hasText() || mime->hasImage()))
        event->acceptProposedAction();
}

void CFirmwareWindow::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    // The first format offered must be the URI list; a drag that only carries text or an image
    // ends here with a warning.
    if (!mime || mime->formats().isEmpty() || mime->formats().first() != QStringLiteral("text/uri-list") ||
        !mime->hasUrls()) {
        showWarning(QStringLiteral("Not a file."));
        return;
    }
    QStringList files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    if (files.isEmpty())
        return;
    // Only local files count, and the first one ending in .ofi (in any case) is taken; the rest
    // are ignored.
    const auto found = std::find_if(files.cbegin(), files.cend(),
                                    [](const QString& file) { return file.endsWith(kOfi, Qt::CaseInsensitive); });
    if (found == files.cend()) {
        showWarning(QStringLiteral("No OFI file found."));
        return;
    }
    const QFileInfo entry(*found);
    QString path;
    // A link opens its target; a path that is neither a link nor a file (a folder) leaves the path
    // empty, which openFirmwareFile refuses without a warning.
    if (entry.isSymLink())
        path = entry.symLinkTarget();
    else if (entry.isFile())
        path = entry.filePath();
    event->acceptProposedAction();
    openFirmwareFile(path);
}

void CFirmwareWindow::setMoreInfoBox()
{
    // Hiding the box keeps its tick, which still counts.
    m_forceBox->setVisible(m_modifiers().testFlag(Qt::ShiftModifier));
    if (m_arrowButton->isChecked()) {
        m_moreInfoBox->show();
        // The row moves to 246 + 210 + 10 = 466, just below the opened box.
        m_buttonRow->move(10, 466);
        setFixedSize(kWidth, kOpenedHeight);
    } else {
        m_moreInfoBox->hide();
        m_buttonRow->move(10, 246);
        setFixedSize(kWidth, kHeight);
    }
}

void CFirmwareWindow::fillMixerCombo()
{
    // While the search is not online, the combo and the token list keep what they held before.
    if (m_registry.GetSearchState() != kSearchStateOnline)
        return;
    m_mixerCombo->clear();
    // m_tokens runs parallel to the combo items: item i selects token i in MixerSelected.
    m_tokens.clear();
    for (const tToken token : m_registry.GetMixerTokens()) {
        m_mixerCombo->addItem(FromWide(m_registry.DisplayNameOf(token)));
        m_tokens.push_back(token);
    }
    if (!m_tokens.empty())
        m_mixerCombo->setCurrentIndex(0);
}

void CFirmwareWindow::show()
{
    QWidget::show();
    fillMixerCombo();
    // Only while no target is set does a show pick the first mixer.
    if (m_target == kNoToken && !m_tokens.empty()) {
        setTarget(m_tokens.front());
        updateFirmwareInfo();
    }
    m_updateButton->setEnabled(canUpdate());
}

void CFirmwareWindow::setTarget(tToken token)
{
    m_target = token;
    // The updater attaches its transfer receiver, when it has one.
    m_updater.SetTarget(token);
}

void CFirmwareWindow::setTargetMixer(tToken token) { setTarget(token); }

void CFirmwareWindow::MixerSelected(int index)
{
    // Guards against -1 (no item) and any index with no token.
    if (index < 0 || index >= static_cast<int>(m_tokens.size()))
        return;
    setTarget(m_tokens[static_cast<std::size_t>(index)]);
    updateFirmwareInfo();
}

void CFirmwareWindow::burnFirmware()
{
    if (!canUpdate())
        return;
    const bool forced = m_forceBox->isChecked();
    // Only a needed boot loader update asks for confirmation; Escape maps to Cancel, and any
    // answer but OK leaves the update unstarted.
    if (m_updater.NeedsBootLoaderUpdate(forced)) {
        CPrompt::CMessage message;
        message.icon = CPrompt::EIcon::kWarning;
        message.title = QStringLiteral("WARNING");
        message.text = QStringLiteral("Critical System Update in Progress.\nDo not POWER OFF or disconnect USB cable.");
        message.buttons = {CPrompt::EButton::kOk, CPrompt::EButton::kCancel};
        message.defaultButton = CPrompt::EButton::kOk;
        message.escapeButton = CPrompt::EButton::kCancel;
        if (m_prompt.Ask(message) != CPrompt::EButton::kOk)
            return;
    }
    // The time code input goes quiet during the transfer, unless it is a
    // console's input, which the consoles still need.
    const int mtcPort = m_registry.GetMtcInPort();
    // The time code port is closed only if it is open and is not a console's input.
    if (m_midi.IsInputPortOpen(mtcPort) && !IsConsoleInputDevice(mtcPort, m_registry))
        m_midi.CloseInputPort(mtcPort);
    m_updater.StartUpdate(m_progress, forced);
    // Refreshed after the start, since the updater may now be busy, which disables Open.
    m_updateButton->setEnabled(canUpdate());
    m_openButton->setEnabled(!m_updater.IsBusy());
    emit FirmwareUpdateStarted();
}

void CFirmwareWindow::checkProgressCancelled()
{
    // A cancelled job leaves the progress window up until this hides it; Open returns once the
    // updater is no longer busy.
    if (m_progress->IsCancelled())
        m_progress->hide();
    m_openButton->setEnabled(!m_updater.IsBusy());
}

// The reboot goes to the current target, which may still be kNoToken.
void CFirmwareWindow::RebootMixer() { m_registry.GetCommunicator().SendReboot(m_target); }

void CFirmwareWindow::test() {}

void CFirmwareWindow::paintEvent(QPaintEvent*) {}

void CFirmwareWindow::keyPressEvent(QKeyEvent* event)
{
    // As in any dialog; the close is refused while an update runs.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

void CFirmwareWindow::closeEvent(QCloseEvent* event)
{
    // An ignored close keeps the window open for as long as the updater reports busy.
    if (m_updater.IsBusy())
        event->ignore();
    else
        event->accept();
}

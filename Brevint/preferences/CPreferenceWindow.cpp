/*
 * Builds the preferences window as three titled groups stacked in one vertical layout, followed by
 * a Close button that hides the window, and connects each control to a slot. The MIDI time code
 * combo maps its positions to device indexes through m_mtcPorts, which fillMtcPortList rebuilds
 * together with the combo; selectMtcPort, currentMtcPort and the two MTC slots all translate
 * through that vector. The MTC slots open and close ports on the MIDI manager, record the chosen
 * port in the registry and post a project event announcing the change. The preference boxes
 * forward their state to the main window when there is one, and the clock row and "Set Mixer
 * Clock" both read the time from the replaceable m_now source.
 */
#include "Brevint/preferences/CPreferenceWindow.h"

#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/mainwindow/CMixerPopup.h"
#include "Brevint/common/TextureBackground.h"
#include "link/CMidiManager.h"
#include "link/CMixerRegistry.h"
#include "link/CProjectEvent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kGroupSpacing = 5;
constexpr int kBottomSpacing = 10;
constexpr int kCloseColumn = 4;

// A titled group laying its children out row by row in that many columns.
QGridLayout* AddGroup(QVBoxLayout& layout, QWidget* parent, const QString& title, QGroupBox** box = nullptr)
{
    // The group box becomes the grid's widget, so the children callers parent to the returned box
    // sit in it; the spacing added after every group separates consecutive groups and the button
    // row.
    auto* group = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(group);
    layout.addWidget(group);
    layout.addSpacing(kGroupSpacing);
    if (box)
        *box = group;
    return grid;
}

// Pads only values shorter than two digits: 7 gives "07", 42 stays "42", and a three-digit value
// is kept whole because rightJustified truncates only when asked to.
QString TwoDigits(int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

} // namespace

// Scans every registered console, so with an empty registry every device is reported as no
// console's input.
bool IsConsoleInputDevice(int device, const CMixerRegistry& registry)
{
    for (const tToken token : registry.GetMixerTokens())
        if (registry.InputDeviceOf(token) == device)
            return true;
    return false;
}

// The same test over the process-wide registry.
bool IsConsoleInputDevice(int device) { return IsConsoleInputDevice(device, GetMixerRegistry()); }

QString SystemTimeText(const CLocalDateTime& time)
{
    return QString::number(time.year) + QLatin1Char('/') + QString::number(time.month) + QLatin1Char('/') +
           QString::number(time.day) + QStringLiteral(", ") + QString::number(time.hour) + QLatin1Char(':') +
           TwoDigits(time.minute) + QLatin1Char(':') + TwoDigits(time.second);
}

CPreferenceWindow::CPreferenceWindow(CMainWindow* mainWindow, Qt::WindowFlags flags)
    : CPreferenceWindow(mainWindow, flags, GetMidiManager(), GetMixerRegistry())
{
}

CPreferenceWindow::CPreferenceWindow(CMainWindow* mainWindow, Qt::WindowFlags flags, CMidiManager& midi,
                                     CMixerRegistry& registry)
    : QWidget(mainWindow, flags)
    , m_midi(midi)
    , m_mainWindow(mainWindow)
    , m_registry(registry)
{
    // The object name is the window's lookup key; the background is set before the children are
    // built.
    setObjectName(QStringLiteral("Setting/Preference"));
    SetStripTextureBackground(*this);
    build();
    // fillMtcPortList needs m_mtcBox and m_mtcPortCombo, so it can only run after build has
    // created them.
    fillMtcPortList();
}

void CPreferenceWindow::build()
{
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(5, 5, 5, 5);
    // The groups appear top to bottom in the order they are built.
    buildTimecodeGroup();
    buildPreferenceGroup();
    buildTimeGroup();

    m_buttonGrid = new QGridLayout;
    m_mainLayout->addLayout(m_buttonGrid);
    m_closeButton = new QPushButton(QStringLiteral("Close"), this);
    m_closeButton->setGeometry(0, 0, 95, 32);
    m_closeButton->setDefault(true);
    m_buttonGrid->addWidget(m_closeButton, 0, kCloseColumn);
    m_mainLayout->addSpacing(kBottomSpacing);
    // Close is wired to hide, so the window and all its widgets stay in place for the next show.
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::hide);
}

QWidget* CPreferenceWindow::buildTimecodeGroup()
{
    QGroupBox* group = nullptr;
    // The group is returned through the out parameter so the new widgets can be parented to it
    // rather than to the window.
    QGridLayout* grid = AddGroup(*m_mainLayout, this, QStringLiteral("Timecode / Transport"), &group);
    m_mtcBox = new QCheckBox(QStringLiteral("MTC In:"), group);
    m_mtcPortCombo = new QComboBox(group);
    m_transportPopup = new CMixerPopup(group, m_registry);
    grid->addWidget(m_mtcBox, 0, 0);
    grid->addWidget(m_mtcPortCombo, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Transport:"), group), 1, 0);
    grid->addWidget(m_transportPopup, 1, 1);
    connect(m_mtcBox, &QCheckBox::clicked, this, &CPreferenceWindow::mtcInPortSwitchClicked);
    // activated fires only on a user's choice, not on setCurrentIndex, so the selections made by
    // fillMtcPortList and selectMtcPort never reach mtcInPortSelected.
    connect(m_mtcPortCombo, &QComboBox::activated, this, &CPreferenceWindow::mtcInPortSelected);
    // Without a main window the popup's choice is not forwarded anywhere from here.
    if (m_mainWindow)
        connect(m_transportPopup, &CMixerPopup::MixerSelected, m_mainWindow,
                &CMainWindow::TransportTargetMixerSelected);
    return group;
}

QWidget* CPreferenceWindow::buildPreferenceGroup()
{
    QGroupBox* group = nullptr;
    QGridLayout* grid = AddGroup(*m_mainLayout, this, QStringLiteral("Preferences"), &group);
    // Each entry names the member to fill, the label, the initial tick and the slot its click
    // calls; the table order is the top-to-bottom order in the group.
    const struct
    {
        QCheckBox** box;
        const char* text;
        bool checked;
        void (CPreferenceWindow::*slot)();
    } boxes[] = {
        {&m_saveBox, "Save Window Size and Position", true, &CPreferenceWindow::saveBoxClicked},
        {&m_splashBox, "Display splash image", false, &CPreferenceWindow::splashBoxClicked},
        {&m_skipBox, "Skip Confirmation for Backup and Restore", false, &CPreferenceWindow::skipConfClicked},
        {&m_quitBox, "No Confirmation on Quit", true, &CPreferenceWindow::directQuitClicked},
        {&m_hideBox, "Hide Progress Bar when complete (100%)", false, &CPreferenceWindow::autoProgressCloseClicked},
    };
    int row = 0;
    for (const auto& b : boxes) {
        auto* box = new QCheckBox(QString::fromLatin1(b.text), group);
        box->setChecked(b.checked);
        grid->addWidget(box, row++, 0);
        // clicked, unlike toggled, is emitted only for user clicks, so the setXxxBox setters tick
        // boxes without calling back into the main window.
        connect(box, &QCheckBox::clicked, this, b.slot);
        *b.box = box;
    }
    return group;
}

QWidget* CPreferenceWindow::buildTimeGroup()
{
    QGroupBox* group = nullptr;
    QGridLayout* grid = AddGroup(*m_mainLayout, this, QStringLiteral("Time Set"), &group);
    m_clockCaption = new QLabel(QStringLiteral("Current system time:"), group);
    m_clockLabel = new QLabel(group);
    m_clockButton = new QPushButton(QStringLiteral("Set Mixer Clock"), group);
    grid->addWidget(m_clockCaption, 0, 0);
    grid->addWidget(m_clockLabel, 0, 1);
    grid->addWidget(m_clockButton, 1, 0);
    connect(m_clockButton, &QPushButton::clicked, this, &CPreferenceWindow::setupMixerClock);
    return group;
}

void CPreferenceWindow::show()
{
    // The console list is refilled first so the popup shows the consoles registered at the time of
    // showing.
    m_transportPopup->RefillMixerList();
    QWidget::show();
}

bool CPreferenceWindow::anyConsole() const { return m_registry.GetMixerCount() > 0; }

void CPreferenceWindow::fillMtcPortList()
{
    // The combo and m_mtcPorts are cleared and refilled together so that combo position i always
    // maps to m_mtcPorts[i]; three devices give positions 0, 1, 2 mapped to devices 0, 1, 2.
    m_mtcPortCombo->clear();
    m_mtcPorts.clear();
    const int count = m_midi.GetInputDeviceCount();
    for (int device = 0; device < count; ++device) {
        m_mtcPortCombo->addItem(QString::fromStdU16String(m_midi.GetInputDeviceName(device)));
        m_mtcPorts.push_back(device);
    }
    // Without any input there is nothing to switch or choose.
    const bool any = !m_mtcPorts.empty();
    m_mtcBox->setEnabled(any);
    m_mtcPortCombo->setEnabled(any);
    // Position 0 is chosen regardless of the registry's port; refreshMtcPorts is what reselects
    // that port.
    if (any)
        m_mtcPortCombo->setCurrentIndex(0);
}

void CPreferenceWindow::refreshMtcPorts()
{
    m_transportPopup->RefillMixerList();
    fillMtcPortList();
    // After the refill the combo sits at position 0; a registry port out of the new device range,
    // or used by a console, leaves it there.
    const int device = m_registry.GetMtcInPort();
    if (device >= 0 && device < m_midi.GetInputDeviceCount() && !IsConsoleInputDevice(device, m_registry))
        selectMtcPort(device);
}

void CPreferenceWindow::setTransportTarget(tToken token)
{
    m_transportPopup->SetCurrentMixer(token);
    m_transportTarget = token;
}

void CPreferenceWindow::updateSystemTime()
{
    // The time source is called again on every update, so the label shows the moment of this call.
    m_clockLabel->setText(SystemTimeText(m_now()));
}

void CPreferenceWindow::selectMtcPort(int device)
{
    if (device < 0 || device >= m_midi.GetInputDeviceCount() || IsConsoleInputDevice(device, m_registry))
        return;
    // mtcPortPosition returns the list's size for an absent device, which the size check below
    // turns into no change of selection.
    const int position = mtcPortPosition(device);
    if (position < static_cast<int>(m_mtcPorts.size()))
        m_mtcPortCombo->setCurrentIndex(position);
}

void CPreferenceWindow::setMtcInEnabled(bool enabled)
{
    // setChecked emits no clicked signal, so the switch slot is called directly to open or close
    // the port as a click would.
    m_mtcBox->setChecked(enabled);
    mtcInPortSwitchClicked();
}

bool CPreferenceWindow::isMtcInEnabled() const { return m_mtcBox->isChecked(); }

QString CPreferenceWindow::currentMtcPortName() const { return m_mtcPortCombo->currentText(); }

// An empty combo has current index -1, which mtcPortAt turns into -1.
int CPreferenceWindow::currentMtcPort() const { return mtcPortAt(m_mtcPortCombo->currentIndex()); }

int CPreferenceWindow::mtcPortAt(int position) const
{
    // Positions outside the list, including -1 from an empty combo, give -1.
    if (position < 0 || position >= static_cast<int>(m_mtcPorts.size()))
        return -1;
    return m_mtcPorts[static_cast<std::size_t>(position)];
}

int CPreferenceWindow::mtcPortPosition(int device) const
{
    // Linear search: with ports {0, 1, 2}, device 2 gives 2 and device 5 gives 3, the list's size.
    int position = 0;
    for (const int port : m_mtcPorts) {
        if (port == device)
            return position;
        ++position;
    }
    return position;
}

void CPreferenceWindow::setSaveSizeBox(bool checked) { m_saveBox->setChecked(checked); }
void CPreferenceWindow::setSplashBox(bool checked) { m_splashBox->setChecked(checked); }
void CPreferenceWindow::setSkipConfBox(bool checked) { m_skipBox->setChecked(checked); }
void CPreferenceWindow::setDirectQuitBox(bool checked) { m_quitBox->setChecked(checked); }
void CPreferenceWindow::setAutoProgressCloseBox(bool checked) { m_hideBox->setChecked(checked); }

void CPreferenceWindow::prepareToShow()
{
    // While the registry reports offline nothing changes, not even the focus.
    if (m_registry.GetSearchState() == kSearchStateOffline)
        return;
    if (m_mainWindow)
        m_saveBox->setChecked(m_mainWindow->saveSize());
    m_closeButton->setFocus();
}

void CPreferenceWindow::announceMtcPort()
{
    // Posted rather than sent, so listeners learn of the new port when the application's event
    // loop delivers it.
    PostToApplication(new CProjectEvent(CProjectEvent::kMtcPortChanged, QStringLiteral("MTCPortChanged")));
}

void CPreferenceWindow::mtcInPortSwitchClicked()
{
    // With no port selected, the click only changes the tick.
    const int port = currentMtcPort();
    if (port < 0)
        return;
    // A console's input is neither opened nor closed by the switch.
    if (anyConsole() && IsConsoleInputDevice(port, m_registry))
        return;
    if (m_mtcBox->isChecked()) {
        // An open port is not reopened or announced again; a failed open (non-zero result) leaves
        // the registry's port unchanged and announces nothing.
        if (m_midi.IsInputPortOpen(port))
            return;
        if (m_midi.OpenInputPort(port) != 0)
            return;
        m_registry.SetMtcInPort(port);
        announceMtcPort();
        return;
    }
    // The registry keeps the port, so ticking the box again reopens it.
    if (m_midi.IsInputPortOpen(port))
        m_midi.CloseInputPort(port);
}

// A console's input is refused here as by the switch, and never closed.
void CPreferenceWindow::mtcInPortSelected(int index)
{
    // With the switch off, a choice only moves the selection; the port is taken up when the box is
    // ticked.
    if (!m_mtcBox->isChecked())
        return;
    const int oldPort = m_registry.GetMtcInPort();
    const int newPort = mtcPortAt(index);
    // The combo goes back to the old port when the new one is invalid or a console's input, or
    // when the old one is not open; selectMtcPort refuses an old port that is out of range or a
    // console's, and then the combo stays on the refused entry.
    if (newPort < 0 || IsConsoleInputDevice(newPort, m_registry) || !m_midi.IsInputPortOpen(oldPort)) {
        selectMtcPort(oldPort);
        return;
    }
    // The old port is closed first unless it is a console's input; if closing fails nothing more
    // happens and the combo stays on the new entry.
    if (!IsConsoleInputDevice(oldPort, m_registry) && m_midi.CloseInputPort(oldPort) != 0)
        return;
    // The device count may have dropped since the combo was filled; then the old port stays closed
    // and nothing is announced.
    if (newPort >= m_midi.GetInputDeviceCount())
        return;
    // If the new port fails to open, the old one is reopened (its result unchecked) and
    // reselected, and the registry keeps the old port; the change is announced in both cases.
    if (m_midi.OpenInputPort(newPort) == 0) {
        m_registry.SetMtcInPort(newPort);
    } else {
        m_midi.OpenInputPort(oldPort);
        selectMtcPort(oldPort);
    }
    announceMtcPort();
}

// Each box slot forwards only its box's new state; without a main window a click changes nothing
// but the tick.
void CPreferenceWindow::saveBoxClicked()
{
    if (m_mainWindow)
        m_mainWindow->setSaveSize(m_saveBox->isChecked());
}

void CPreferenceWindow::splashBoxClicked()
{
    if (m_mainWindow)
        m_mainWindow->setSplash(m_splashBox->isChecked());
}

void CPreferenceWindow::skipConfClicked()
{
    if (m_mainWindow)
        m_mainWindow->setSkipConf(m_skipBox->isChecked());
}

void CPreferenceWindow::directQuitClicked()
{
    if (m_mainWindow)
        m_mainWindow->setDirectQuit(m_quitBox->isChecked());
}

void CPreferenceWindow::autoProgressCloseClicked()
{
    if (m_mainWindow)
        m_mainWindow->setAutoProgressClose(m_hideBox->isChecked());
}

void CPreferenceWindow::setupMixerClock()
{
    // Uses the same time source as the clock label, so a replaced source drives both.
    SendCurrentDateTime(m_registry, m_now);
}

void CPreferenceWindow::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape closes; Escape with a modifier, and every other key, goes on to QWidget's
    // handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

/*
 * Shows the connection status and the console list in the main window's left column.
 * setupMixerInfoBox must run once before any other method, since it creates the label, combo box
 * and button they all use. refreshConnectionStatus then fills the label and, from the registry's
 * token list, both the combo box and m_tokens, kept index for index. Choosing an item passes its
 * token to the main window. "More info" reads the current console's card details from the project
 * manager and shows them in a non-modal box.
 */
#include "Brevint/mainwindow/CMixerInfoBox.h"

#include "Brevint/cardlist/CCFListView.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "link/CMixerRegistry.h"
#include "projects/CProjectListStore.h"
#include "projects/CProjectManager.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace
{
constexpr int kMargin = 10;
} // namespace

CMixerInfoBox::CMixerInfoBox(QWidget* parent, CMainWindow* mainWindow)
    : QGroupBox(parent)
    , m_mainWindow(mainWindow)
{
}

void CMixerInfoBox::setupMixerInfoBox()
{
    const QFont font(QStringLiteral("Arial"), 8, QFont::Normal, false);
    // Placeholder text, replaced by the refreshConnectionStatus call at the end of setup.
    m_statusLabel = new QLabel(QStringLiteral("Getting mixer info..."), this);
    m_statusLabel->setFont(font);
    m_statusLabel->setGeometry(10, 15, 240, 20);

    m_consoleList = new QComboBox(this);
    m_consoleList->setFont(font);
    // Each child sits below the one before: the label at y 15, the list at 35 and the button at
    // 65.
    m_consoleList->setGeometry(10, m_statusLabel->y() + 20, 240, 20);
    connect(m_consoleList, &QComboBox::activated, this, &CMixerInfoBox::newItemSelected);

    m_moreInfoButton = new QPushButton(QStringLiteral("More info"), this);
    m_moreInfoButton->setFont(font);
    m_moreInfoButton->setGeometry(10, m_consoleList->y() + 30, 240, 25);
    connect(m_moreInfoButton, &QPushButton::clicked, this, &CMixerInfoBox::buttonClicked);
    // Hidden, so the minimum size set next covers only the label and the list: right edge 249 and
    // bottom 54, plus the margin of 10, give 259 by 64.
    m_moreInfoButton->hide();
    // The children are placed by hand: the box keeps room for the label and
    // the console list in the main window's column.
    setMinimumSize(m_consoleList->geometry().right() + kMargin, m_consoleList->geometry().bottom() + kMargin);

    refreshConnectionStatus();
}

void CMixerInfoBox::refreshConnectionStatus()
{
    const CMixerRegistry& registry = GetMixerRegistry();
    switch (registry.GetSearchState()) {
    case kSearchStateOnline: {
        // The model named is that of the main window's current mixer, which need not be the first
        // listed console.
        m_statusLabel->setText(QStringLiteral("Connected to:") +
                               QString::fromStdU16String(registry.ModelNameOf(m_mainWindow->currentMixer())));
        const std::vector<tToken> consoles = registry.GetMixerTokens();
        // Only a change in count rebuilds the list: with two consoles listed and two reported, the
        // items and the current choice stay; a third console rebuilds both.
        if (consoles.size() == m_tokens.size())
            break;
        // The combo box and m_tokens are cleared and filled together, so item i maps to
        // m_tokens[i].
        m_consoleList->clear();
        m_tokens.clear();
        for (const tToken token : consoles) {
            m_consoleList->addItem(QString::fromStdU16String(registry.DisplayNameOf(token)));
            m_tokens.push_back(token);
        }
        break;
    }
    // Without a connection the label changes but the last console list is kept.
    case kSearchStateOffline:
    case kSearchStateNotDone: m_statusLabel->setText(QStringLiteral("Disconnected")); break;
    // Any other search state leaves the label as it was.
    default: break;
    }
}

void CMixerInfoBox::setStatusText(const QString& text)
{
    m_statusLabel->setText(text);
}

void CMixerInfoBox::newItemSelected(int index)
{
    // An index without a matching token, such as -1, is ignored.
    if (index < 0 || index >= static_cast<int>(m_tokens.size()))
        return;
    // The main window shows the console's card and names it in the status line.
    m_mainWindow->setCurrentMixer(m_tokens[static_cast<std::size_t>(index)]);
}

void CMixerInfoBox::buttonClicked()
{
    const int index = m_consoleList->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_tokens.size()))
        return;
    const tToken token = m_tokens[static_cast<std::size_t>(index)];
    CProjectManager& projects = GetProjectManager();
    // Details exist only once the console's card list has reached its entries phase; before that
    // the click does nothing.
    if (projects.ListStore().ListPhase(token) != CProjectListStore::kEntries)
        return;
    const CCFInfo info = projects.GetCFInfo(token);
    const QString text = QStringLiteral("Mixer CF Information\n") + QStringLiteral("Model Name: ") +
                         QString::fromLatin1(info.modelName) + QStringLiteral("\nSerial Number: ") +
                         QString::number(info.serialNumber) + QStringLiteral("\nVolume Label: ") +
                         QString::fromLatin1(info.volumeLabel) + QStringLiteral("\nTotal Block Size: ") +
                         QString::number(info.totalBlockSize) + QStringLiteral("\nFree Block Size: ") +
                         QString::number(info.freeBlockSize) + QStringLiteral("\nUsed Block Size: ") +
                         QString::number(info.usedBlockSize) + QStringLiteral("\nCluster Size: ") +
                         QString::number(info.clusterSize) + QStringLiteral("\nNumber of Blocks: ") +
                         QString::number(info.numberOfBlocks);
    // A new box is made on each click and parented to this box, so Qt deletes it with the parent;
    // m_cardBox holds only the latest one.
    m_cardBox = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Mixer CF information"), text, QMessageBox::Ok, this);
    m_cardBox->setIconPixmap(QPixmap(QStringLiteral(":/Brevint/images/BrevintIcon.png")));
    m_cardBox->setFixedSize(m_cardBox->sizeHint());
    // Non-modal, so the main window stays usable while the box is open.
    m_cardBox->setModal(false);
    m_cardBox->show();
}

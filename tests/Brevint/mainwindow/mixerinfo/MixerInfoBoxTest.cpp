/*
 * Checks the mixer information box inside a full main window built by CardListFixture over
 * emulated consoles: its layout and Disconnected status with no consoles, the console list in
 * token order, how a choice switches the window's card list, when the list is rebuilt, and the
 * card information message box. Small helpers return the box, its status text and its list items,
 * and StartTwo starts a default console and a second one with one project. Choices are made by
 * emitting the combo box's activated signal, and the box's refresh and button slots are called
 * directly.
 */
#include "tests/Brevint/cardlist/CardListFixture.h"

#include "Brevint/mainwindow/CMixerInfoBox.h"
#include "Brevint/mainwindow/CMixerPopup.h"
#include "link/CMixerRegistry.h"
#include "projects/CProjectManager.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace
{
class MixerInfoBox : public CardListFixture
{
protected:
    // The box is reached through the fixture's main window, where the application holds it.
    CMixerInfoBox& Box() { return *m_window->mixerInfoBox(); }
    QString Status() { return Box().statusLabel()->text(); }

    QStringList Items()
    {
        QStringList items;
        for (int i = 0; i < Box().consoleList()->count(); ++i)
            items << Box().consoleList()->itemText(i);
        return items;
    }

    void StartTwo()
    {
        CEmulatedConsoleConfig first;
        first.volumeLabel = "FIRST";
        CEmulatedConsoleConfig second = CEmulatedConsoleConfig::VR4400();
        second.volumeLabel = "SECOND";
        // Only the second console holds a project, so only its card list shows a child under the
        // card.
        second.projects = {Project("B Song", 2009, 2, 3, 4, 5)};
        Start({first, second});
    }
};
} // namespace

TEST_F(MixerInfoBox, LayoutAndDisconnectedWithoutConsoles)
{
    Start({});
    EXPECT_EQ(Status(), QStringLiteral("Disconnected"));
    EXPECT_EQ(Box().consoleList()->count(), 0);
    EXPECT_EQ(Box().statusLabel()->geometry(), QRect(10, 15, 240, 20));
    EXPECT_EQ(Box().consoleList()->geometry(), QRect(10, 35, 240, 20));
    EXPECT_EQ(Box().moreInfoButton()->geometry(), QRect(10, 65, 240, 25));
    EXPECT_EQ(Box().moreInfoButton()->text(), QStringLiteral("More info"));
    // With no consoles the More info button stays hidden.
    EXPECT_TRUE(Box().moreInfoButton()->isHidden());
    for (QWidget* widget : {static_cast<QWidget*>(Box().statusLabel()), static_cast<QWidget*>(Box().consoleList()),
                            static_cast<QWidget*>(Box().moreInfoButton())}) {
        EXPECT_EQ(widget->font().family(), QStringLiteral("Arial"));
        EXPECT_EQ(widget->font().pointSize(), 8);
        EXPECT_FALSE(widget->font().bold());
    }
}

TEST_F(MixerInfoBox, ConnectedToTheCurrentConsoleWithTheConsolesInTokenOrder)
{
    StartTwo();
    // The status names the current console's model right after the colon, with no space.
    EXPECT_EQ(Status(), QStringLiteral("Connected to:VR-2200"));
    EXPECT_EQ(Items(), (QStringList{"VR-2200: Studio A", "VR-4400: Studio B"}));
    EXPECT_EQ(Box().tokens(), (std::vector<tToken>{m_consoles->Token(0), m_consoles->Token(1)}));
}

TEST_F(MixerInfoBox, AChoiceShowsThatConsolesCardAndNamesIt)
{
    StartTwo();
    // Choosing the second entry switches both the window's current mixer and the card list to that
    // console's token.
    emit Box().consoleList()->activated(1);
    EXPECT_EQ(m_window->currentMixer(), m_consoles->Token(1));
    EXPECT_EQ(List().mixerToken(), m_consoles->Token(1));
    ASSERT_EQ(List().topLevelItemCount(), 1);
    // The card's top item shows the model with the volume label in brackets.
    EXPECT_EQ(List().topLevelItem(0)->text(0), QStringLiteral("VR-4400 [SECOND]"));
    EXPECT_EQ(List().topLevelItem(0)->child(0)->text(0), QStringLiteral("B Song"));
    EXPECT_EQ(Status(), QStringLiteral("Connected to:VR-4400"));

    // The same choice again refills the list all the same.
    List().topLevelItem(0)->child(0)->setText(0, QStringLiteral("edited"));
    emit Box().consoleList()->activated(1);
    EXPECT_EQ(List().topLevelItem(0)->child(0)->text(0), QStringLiteral("B Song"));
}

TEST_F(MixerInfoBox, TheListIsRebuiltOnlyWhenTheConsoleCountChanges)
{
    StartTwo();
    // The edited text survives a refresh while the console count stays at two, so the list was not
    // rebuilt.
    Box().consoleList()->setItemText(0, QStringLiteral("kept"));
    Box().refreshConnectionStatus();
    EXPECT_EQ(Box().consoleList()->itemText(0), QStringLiteral("kept"));
    // One console gone from the registry: rebuilt.
    m_consoles.reset();
    m_consoles = std::make_unique<CWidgetConsoles>(std::vector<CEmulatedConsoleConfig>{CEmulatedConsoleConfig{}});
    Box().refreshConnectionStatus();
    EXPECT_EQ(Items(), QStringList{"VR-2200: Studio A"});
}

TEST_F(MixerInfoBox, CardInformationBox)
{
    CEmulatedConsoleConfig config;
    // Used plus free blocks equal the total, 250 + 750 = 1000; the message lists these numbers and
    // the cluster size in decimal.
    config.serialNumber = 4660;
    config.totalBlocks = 1000;
    config.usedBlocks = 250;
    config.freeBlocks = 750;
    config.clusterSize = 32768;
    Start({config});
    emit Box().consoleList()->activated(0);
    // buttonClicked is called directly, without the More info button being shown.
    Box().buttonClicked();
    QMessageBox* box = Box().cardBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parent(), &Box());
    EXPECT_TRUE(box->isVisible());
    // The box is not modal, so the test goes on while it is shown.
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Mixer CF information"));
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_FALSE(box->iconPixmap().isNull());
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    // The model name is read back from the project manager, so the expected text matches whatever
    // the emulated console reports.
    const std::string model = GetProjectManager().GetCFInfo(m_consoles->Token(0)).modelName;
    EXPECT_EQ(box->text(), QStringLiteral("Mixer CF Information\nModel Name: ") + QString::fromLatin1(model) +
                               QStringLiteral("\nSerial Number: 4660\nVolume Label: VRCARD\nTotal Block Size: 1000"
                                              "\nFree Block Size: 750\nUsed Block Size: 250\nCluster Size: 32768"
                                              "\nNumber of Blocks: 0"));
    // A second box leaves the first one in place.
    Box().buttonClicked();
    EXPECT_NE(Box().cardBox(), box);
    // Both message boxes remain children of the information box.
    EXPECT_EQ(Box().findChildren<QMessageBox*>().size(), 2);
}

TEST_F(MixerInfoBox, NoCardInformationBoxBeforeTheListIsComplete)
{
    Start({CEmulatedConsoleConfig{}}, false);
    Box().refreshConnectionStatus();
    emit Box().consoleList()->activated(0);
    Box().buttonClicked();
    // Started with false as the second argument, the box makes no card box even after a refresh
    // and a choice.
    EXPECT_EQ(Box().cardBox(), nullptr);
}

TEST_F(MixerInfoBox, ConsolePopupKeepsItsConsoleAcrossARefill)
{
    StartTwo();
    // A separate popup over the same consoles keeps its chosen token across a refill, as in
    // MixerPopupTest.
    CMixerPopup popup(nullptr);
    popup.RefillMixerList();
    emit popup.activated(1);
    popup.RefillMixerList();
    EXPECT_EQ(popup.currentIndex(), 1);
    EXPECT_EQ(popup.CurrentToken(), m_consoles->Token(1));
}

/*
 * Checks the console drop-down: it lists the registered consoles by display name in token order,
 * announces a chosen console's token through MixerSelected, ignores tokens it does not list, and
 * keeps the chosen token across RefillMixerList while that console stays registered. The fixture
 * registers two emulated consoles before each test and forgets them after it.
 */
#include "Brevint/mainwindow/CMixerPopup.h"
#include "link/CMixerRegistry.h"
#include "tests/support/TwoConsoles.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace
{
class MixerPopupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_tokens = TwoConsoles::Register();
        ASSERT_EQ(m_tokens.size(), 2u);
    }
    void TearDown() override { TwoConsoles::Forget(); }

    std::vector<tToken> m_tokens;
};
} // namespace

TEST_F(MixerPopupTest, ListsTheConsolesInTokenOrderByDisplayName)
{
    CMixerPopup popup(nullptr);
    // Before the first refill the popup holds no items and no token.
    EXPECT_EQ(popup.CurrentToken(), kNoToken);
    popup.RefillMixerList();
    ASSERT_EQ(popup.count(), 2);
    EXPECT_EQ(popup.itemText(0), QStringLiteral("VR-2200: Studio A"));
    EXPECT_EQ(popup.itemText(1), QStringLiteral("VR-4400: Studio B"));
    EXPECT_EQ(popup.Tokens(), m_tokens);
    EXPECT_EQ(popup.currentIndex(), 0);
}

TEST_F(MixerPopupTest, ChoosingAnItemAnnouncesItsTokenAndKeepsItAcrossARefill)
{
    CMixerPopup popup(nullptr);
    popup.RefillMixerList();
    QSignalSpy selected(&popup, &CMixerPopup::MixerSelected);
    // Emitting activated directly has the effect of a user's choice, with no input events needed.
    emit popup.activated(1);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].value<tToken>(), m_tokens[1]);
    EXPECT_EQ(popup.CurrentToken(), m_tokens[1]);

    popup.RefillMixerList();
    EXPECT_EQ(popup.currentIndex(), 1);
    // The refill restores index 1 from the kept token and does not emit MixerSelected again.
    EXPECT_EQ(selected.count(), 1);
}

TEST_F(MixerPopupTest, SetCurrentMixerTakesOnlyAConsoleOfTheItems)
{
    CMixerPopup popup(nullptr);
    popup.RefillMixerList();
    popup.SetCurrentMixer(m_tokens[1]);
    EXPECT_EQ(popup.currentIndex(), 1);
    EXPECT_EQ(popup.CurrentToken(), m_tokens[1]);
    // A token that is not among the items is ignored: index and token stay as they were.
    popup.SetCurrentMixer(m_tokens[1] + 100);
    EXPECT_EQ(popup.currentIndex(), 1);
    EXPECT_EQ(popup.CurrentToken(), m_tokens[1]);
}

TEST_F(MixerPopupTest, ARefillWithoutTheChosenConsoleFallsBackToTheFirstOrNone)
{
    CMixerPopup popup(nullptr);
    popup.RefillMixerList();
    popup.SetCurrentMixer(m_tokens[1]);
    TwoConsoles::Forget();
    popup.RefillMixerList();
    EXPECT_EQ(popup.count(), 0);
    EXPECT_TRUE(popup.Tokens().empty());
    // With no consoles the popup is empty and has no current index, yet the chosen token is still
    // kept for the next refill.
    EXPECT_EQ(popup.currentIndex(), -1);

    m_tokens = TwoConsoles::Register();
    // Registered again, the consoles have the same tokens: the choice stands.
    popup.RefillMixerList();
    EXPECT_EQ(popup.currentIndex(), 1);
}

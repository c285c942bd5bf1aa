/*
 * Checks the console checks: which file names count as firmware, the firmware version each model
 * requires and how versions compare against it, and the texts of the firmware and ID tag warnings.
 */
#include "Brevint/app/CApplication.h"
#include "link/CMixerRegistry.h"

#include <gtest/gtest.h>

namespace {

TEST(FirmwareFileNameTest, TakesNamesLongerThanTheExtensionEndingInOfiInAnyCase)
{
    const struct
    {
        const char* text;
        bool firmware;
    } cases[] = {
        {"x.ofi", true}, {"c:/fw/NEW.OFI", true}, {"/tmp/a.OfI", true}, {".ofi", false},
        {"ofi", false},  {"x.ofi.bak", false},    {"x.of", false},        {"", false},
    };
    // A name must be longer than ".ofi" and end in it, in any letter case: ".ofi" alone, "ofi" and
    // "x.ofi.bak" are refused.
    for (const auto& c : cases)
        EXPECT_EQ(IsFirmwareFileName(QString::fromUtf8(c.text)), c.firmware) << c.text;
}

TEST(FirmwareVersionTest, WarnsBelowTheRequiredVersionOfBothModelsOnly)
{
    // Both models require 1.50, and an unknown model requires nothing.
    EXPECT_EQ(RequiredFirmwareVersion(kModelVR2200).toStdString(), "1.50");
    EXPECT_EQ(RequiredFirmwareVersion(kModelVR4400).toStdString(), "1.50");
    EXPECT_TRUE(RequiredFirmwareVersion(kModelUnknown).isEmpty());

    const struct
    {
        const char* version;
        bool below;
    } cases[] = {
        {"1.49", true}, {"1.50", false}, {"1.5", false}, {"2.00", false},
        {"1.501", false}, {"N/A", true}, {"", true}, {"0.99", true},
    };
    // Versions compare as numbers, not as text: "1.5" equals "1.50" and "1.501" is not below,
    // while "N/A" and an empty version count as below.
    for (const auto& c : cases)
        EXPECT_EQ(IsFirmwareBelow(QString::fromUtf8(c.version), QStringLiteral("1.50")), c.below) << c.version;
    // A console of another model is never warned: nothing is required of it.
    EXPECT_FALSE(IsFirmwareBelow(QStringLiteral("0.10"), QString()));
    // With nothing required, even an empty current version is not warned.
    EXPECT_FALSE(IsFirmwareBelow(QString(), QString()));
}

TEST(ConsoleWarningTextTest, FirmwareWarningEscapesTheConsolesName)
{
    const QString text = FirmwareWarningText(QStringLiteral("<b>Studio</b> & Co"), QStringLiteral("1.49"));
    // The console's name is escaped into HTML entities, so markup in the name cannot add tags to
    // the warning.
    EXPECT_TRUE(text.startsWith(QStringLiteral("<p>Please update &lt;b&gt;Studio&lt;/b&gt; &amp; Co's firmware to "
                                               "take advantage of Brevint's latest features.<p>Current version: "
                                               "1.49<p>Visit <a href=\"")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("</a> to download the latest firmware.")));
    EXPECT_FALSE(text.contains(QStringLiteral("<b>")));
}

TEST(ConsoleWarningTextTest, IdTagWarningNamesTheConsole)
{
    EXPECT_EQ(IdTagWarningText(QStringLiteral("Studio A")).toStdString(),
              "Studio A has an incomplete ID tag.\nPlease contact ORVANT support.");
}

} // namespace

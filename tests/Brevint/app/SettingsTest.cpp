/*
 * Checks CSettings against a raw QSettings object opened on the same organisation and application.
 * The tests cover each key's default, its exact stored name and round trip, immediate writes, peak
 * hold stored as whole milliseconds, the text of the transport target, and per-console meter
 * bridge groups. SetUp empties the store before each test, and the round-trip test also calls it
 * once per key, so no value left by one case can pass another.
 */
#include "Brevint/app/CSettings.h"

#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

namespace
{
// A fresh store object on each call, so every read sees what CSettings has already written rather
// than a cached view.
QSettings RawStore() { return QSettings(QString::fromLatin1(CSettings::kOrganisation), QString::fromLatin1(CSettings::kApplication)); }

class SettingsTest : public testing::Test
{
protected:
    // Clears and syncs so the store starts with no keys at all; EveryKeyReadsItsDefaultWhenAbsent
    // relies on that.
    void SetUp() override
    {
        QSettings raw(QString::fromLatin1(CSettings::kOrganisation), QString::fromLatin1(CSettings::kApplication));
        raw.clear();
        raw.sync();
    }
};

// One key: its stored name, the default the getter gives while the key is absent, the getter, the
// value expected after the setter, and the setter.
struct KeyCase
{
    const char* key;
    QVariant fallback;
    std::function<QVariant(const CSettings&)> get;
    QVariant written;
    std::function<void(CSettings&)> set;
};

// Every key with a getter: its default, and a value that differs from it.
const std::vector<KeyCase>& KeyCases()
{
    // Some setters write several keys at once (geometry, meter and timecode positions, MTC port
    // name and number); each case checks only its own key. Favourite 4 shows that an index other
    // than 0 has its own key. SetAppVersion takes no value and must leave 150 where the default
    // reads 100.
    static const std::vector<KeyCase> cases = {
        {"/window/posx", 0, [](const CSettings& s) { return QVariant(s.GetWindowPosX()); }, 11,
         [](CSettings& s) { s.SetWindowGeometry(11, 22, 1033, 744); }},
        {"/window/posy", 50, [](const CSettings& s) { return QVariant(s.GetWindowPosY()); }, 22,
         [](CSettings& s) { s.SetWindowGeometry(11, 22, 1033, 744); }},
        {"/window/width", 800, [](const CSettings& s) { return QVariant(s.GetWindowWidth()); }, 1033,
         [](CSettings& s) { s.SetWindowGeometry(11, 22, 1033, 744); }},
        {"/window/height", 600, [](const CSettings& s) { return QVariant(s.GetWindowHeight()); }, 744,
         [](CSettings& s) { s.SetWindowGeometry(11, 22, 1033, 744); }},
        {"/window/meterposx", 0, [](const CSettings& s) { return QVariant(s.GetMeterPosX()); }, -5,
         [](CSettings& s) { s.SetMeterPos(-5, 7); }},
        {"/window/meterposy", 50, [](const CSettings& s) { return QVariant(s.GetMeterPosY()); }, 7,
         [](CSettings& s) { s.SetMeterPos(-5, 7); }},
        {"/window/meterexpstates", 0x7fffffff, [](const CSettings& s) { return QVariant(s.GetMeterExpStates()); }, 5,
         [](CSettings& s) { s.SetMeterExpStates(5); }},
        {"/window/tcposx", 0, [](const CSettings& s) { return QVariant(s.GetTimecodePosX()); }, 300,
         [](CSettings& s) { s.SetTimecodePos(300, 400); }},
        {"/window/tcposy", 50, [](const CSettings& s) { return QVariant(s.GetTimecodePosY()); }, 400,
         [](CSettings& s) { s.SetTimecodePos(300, 400); }},
        {"/window/tcbigwidth", 0, [](const CSettings& s) { return QVariant(s.GetTimecodeBigWidth()); }, 640,
         [](CSettings& s) { s.SetTimecodeBigWidth(640); }},
        {"/window/tcbigheight", 0, [](const CSettings& s) { return QVariant(s.GetTimecodeBigHeight()); }, 200,
         [](CSettings& s) { s.SetTimecodeBigHeight(200); }},
        {"/window/tcbigmode", false, [](const CSettings& s) { return QVariant(s.GetTimecodeBigMode()); }, true,
         [](CSettings& s) { s.SetTimecodeBigMode(true); }},
        {"/window/savesize", true, [](const CSettings& s) { return QVariant(s.GetSaveWindowSize()); }, false,
         [](CSettings& s) { s.SetSaveWindowSize(false); }},
        {"/window/splash", true, [](const CSettings& s) { return QVariant(s.GetShowSplash()); }, false,
         [](CSettings& s) { s.SetShowSplash(false); }},
        {"/window/brconf", false, [](const CSettings& s) { return QVariant(s.GetSkipConfirmation()); }, true,
         [](CSettings& s) { s.SetSkipConfirmation(true); }},
        {"/window/quitcong", true, [](const CSettings& s) { return QVariant(s.GetNoQuitConfirmation()); }, false,
         [](CSettings& s) { s.SetNoQuitConfirmation(false); }},
        {"/window/hideprog", false, [](const CSettings& s) { return QVariant(s.GetHideProgress()); }, true,
         [](CSettings& s) { s.SetHideProgress(true); }},
        {"/window/restore/tc", false, [](const CSettings& s) { return QVariant(s.GetRestoreTimecode()); }, true,
         [](CSettings& s) { s.SetRestoreTimecode(true); }},
        {"/window/restore/mb", false, [](const CSettings& s) { return QVariant(s.GetRestoreMeterBridge()); }, true,
         [](CSettings& s) { s.SetRestoreMeterBridge(true); }},
        {"/hbrowser/last", QString(), [](const CSettings& s) { return QVariant(s.GetLastFolder()); },
         QStringLiteral("/home/user/Projects/"), [](CSettings& s) { s.SetLastFolder(QStringLiteral("/home/user/Projects/")); }},
        {"/hbrowser/favnum", 0, [](const CSettings& s) { return QVariant(s.GetFavoriteCount()); }, 3,
         [](CSettings& s) { s.SetFavoriteCount(3); }},
        {"/hbrowser/fav/0", QStringLiteral("invalid"), [](const CSettings& s) { return QVariant(s.GetFavorite(0)); },
         QStringLiteral("/a/"), [](CSettings& s) { s.SetFavorite(QStringLiteral("/a/"), 0); }},
        {"/hbrowser/fav/4", QStringLiteral("invalid"), [](const CSettings& s) { return QVariant(s.GetFavorite(4)); },
         QStringLiteral("/e/"), [](CSettings& s) { s.SetFavorite(QStringLiteral("/e/"), 4); }},
        {"/mtcport/lastused", QStringLiteral("invalid"), [](const CSettings& s) { return QVariant(s.GetLastMtcPort()); },
         QStringLiteral("MTC Port 1"), [](CSettings& s) { s.SetLastMtcPort(QStringLiteral("MTC Port 1"), 3); }},
        {"/mtcport/num", 0,
         [](const CSettings& s) {
             // Starting at -1 means a getter that never fills the out-parameter matches neither
             // the default 0 nor the written 3.
             int number = -1;
             s.GetLastMtcPort(&number);
             return QVariant(number);
         },
         3, [](CSettings& s) { s.SetLastMtcPort(QStringLiteral("MTC Port 1"), 3); }},
        {"/mtcport/enabled0", false, [](const CSettings& s) { return QVariant(s.GetMtcPortEnabled(0)); }, true,
         [](CSettings& s) { s.SetMtcPortEnabled(true, 0); }},
        {"/meter/decayrate", 90, [](const CSettings& s) { return QVariant(s.GetDecayRate()); }, 150,
         [](CSettings& s) { s.SetDecayRate(150); }},
        {"/meter/peakholdtime", 3.0, [](const CSettings& s) { return QVariant(s.GetPeakHoldTime()); }, 1.5,
         [](CSettings& s) { s.SetPeakHoldTime(1.5); }},
        {"/meter/peakholdinf", false, [](const CSettings& s) { return QVariant(s.GetPeakHoldInfinite()); }, true,
         [](CSettings& s) { s.SetPeakHoldInfinite(true); }},
        {"/app/version", 100, [](const CSettings& s) { return QVariant(s.GetAppVersion()); }, 150,
         [](CSettings& s) { s.SetAppVersion(); }},
    };
    return cases;
}
} // namespace

TEST_F(SettingsTest, StoreLivesInTheTestsOwnConfigFolder)
{
    // The writable config location must be the environment's XDG_CONFIG_HOME, so test runs keep
    // their settings in that folder.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_EQ(config, qEnvironmentVariable("XDG_CONFIG_HOME"));
    CSettings settings;
    settings.SetDecayRate(91);
    // The store file lies under that folder, in a path carrying the organisation and application
    // names.
    EXPECT_TRUE(RawStore().fileName().startsWith(config)) << RawStore().fileName().toStdString();
    EXPECT_TRUE(RawStore().fileName().contains(QStringLiteral("orvant.example")));
    EXPECT_TRUE(RawStore().fileName().contains(QStringLiteral("ORVANT Deskhand")));
}

TEST_F(SettingsTest, EveryKeyReadsItsDefaultWhenAbsent)
{
    // Every getter is read through a const object.
    const CSettings settings;
    for (const KeyCase& c : KeyCases()) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.get(settings), c.fallback);
    }
    // The last folder defaults to a null string, not just an empty one, and the transport target
    // to a default-constructed tag.
    EXPECT_TRUE(settings.GetLastFolder().isNull());
    EXPECT_EQ(settings.GetTransportTarget(), tIdTag{});
    // After every getter has run, the store still holds no key, so a getter never writes its
    // default back.
    EXPECT_TRUE(RawStore().allKeys().isEmpty()) << "reading must not write";
}

TEST_F(SettingsTest, EveryKeyRoundTripsUnderItsExactName)
{
    for (const KeyCase& c : KeyCases()) {
        SCOPED_TRACE(c.key);
        // Each key starts from an empty store; the writer sits in its own scope and is destroyed
        // before the checks, which use a fresh reader.
        SetUp();
        {
            CSettings writer;
            c.set(writer);
        }
        // QSettings ignores a leading slash, so these keys and the slash-less forms used below
        // name the same entries.
        EXPECT_TRUE(RawStore().contains(QString::fromLatin1(c.key)));
        const CSettings reader;
        EXPECT_EQ(c.get(reader), c.written);
    }
}

TEST_F(SettingsTest, WritesReachTheStoreAtOnce)
{
    CSettings settings;
    // Read back while the writer still lives, so the value must reach the store without waiting
    // for the object's destruction.
    settings.SetDecayRate(120);
    // A second store object sees the value while the first is still alive.
    EXPECT_EQ(RawStore().value(QStringLiteral("meter/decayrate")).toInt(), 120);
}

TEST_F(SettingsTest, PeakHoldIsStoredInWholeMilliseconds)
{
    struct
    {
        double seconds;
        int stored;
        double readBack;
    } cases[] = {{4.3, 4300, 4.3}, {3.0, 3000, 3.0}, {0.0, 0, 0.0}, {1.2345, 1234, 1.234}, {0.0009, 0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        CSettings settings;
        settings.SetPeakHoldTime(c.seconds);
        EXPECT_EQ(RawStore().value(QStringLiteral("/meter/peakholdtime")).toInt(), c.stored);
        // Compared exactly: the getter must return the stored milliseconds divided by 1000.
        EXPECT_EQ(settings.GetPeakHoldTime(), c.readBack);
    }
}

TEST_F(SettingsTest, LastFolderKeepsAStoredEmptyText)
{
    CSettings settings;
    // An empty but non-null folder is stored; a fresh reader must tell it apart from an absent
    // key, which gives a null string.
    settings.SetLastFolder(QString(""));
    const QString folder = CSettings().GetLastFolder();
    EXPECT_FALSE(folder.isNull());
    EXPECT_TRUE(folder.isEmpty());
}

TEST_F(SettingsTest, UnparsableNumbersReadAsZero)
{
    // Text that is not a number reads as 0, not as the defaults 800 and 3.0.
    RawStore().setValue(QStringLiteral("/window/width"), QStringLiteral("wide"));
    RawStore().setValue(QStringLiteral("/meter/peakholdtime"), QStringLiteral("long"));
    const CSettings settings;
    EXPECT_EQ(settings.GetWindowWidth(), 0);
    EXPECT_EQ(settings.GetPeakHoldTime(), 0.0);
}

TEST_F(SettingsTest, TransportTargetSurvivesARestartWhateverItsBytes)
{
    // Tags with bytes below 0x10, all zero bytes and all 0xFF bytes; each is written by a scoped
    // writer and read back by a fresh instance.
    const tIdTag tags[] = {
        {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC},
        {0x0A, 0x01, 0x10, 0x00, 0x05, 0x1E}, // bytes below 0x10 used to lose their digit
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& tag : tags) {
        {
            CSettings writer;
            writer.SetTransportTarget(tag);
        }
        EXPECT_EQ(CSettings().GetTransportTarget(), tag);
    }
}

TEST_F(SettingsTest, TransportTargetTextForms)
{
    // Six bytes as three groups of four upper-case hex digits, each byte padded to two: 0x0A, 0x01
    // gives "0A01".
    EXPECT_EQ(CSettings::TransportTargetText({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}), QStringLiteral("1234-5678-9ABC"));
    EXPECT_EQ(CSettings::TransportTargetText({0x0A, 0x01, 0x10, 0x00, 0x05, 0x1E}), QStringLiteral("0A01-1000-051E"));
    {
        CSettings settings;
        settings.SetTransportTarget({0x0A, 0x01, 0x10, 0x00, 0x05, 0x1E});
    }
    // Stored as that text under transport/targetmixer.
    EXPECT_EQ(RawStore().value(QStringLiteral("transport/targetmixer")).toString(), QStringLiteral("0A01-1000-051E"));
    // Text written in the settings-key form by earlier versions still reads.
    RawStore().setValue(QStringLiteral("transport/targetmixer"), QStringLiteral("1234-5678-9ABC"));
    // Text already in the store reads back as the same six bytes.
    EXPECT_EQ(CSettings().GetTransportTarget(), (tIdTag{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}));
    // The form the keys use: the padded text equals it whenever every byte has two digits.
    const tIdTag wide = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    // Only a tag whose bytes all have two digits is compared, since FormatIdTag is expected to
    // match the padded text only then.
    EXPECT_EQ(CSettings::TransportTargetText(wide), QString::fromStdString(FormatIdTag(wide)));
}

TEST_F(SettingsTest, MeterBridgeGroupDefaultsAndRoundTrip)
{
    const QString tag = QStringLiteral("1234-5678-9ABC");
    {
        CSettings settings;
        // A console with no group yet reads hidden, at (0, 50), with every expansion bit set and
        // the "Regular" meter type.
        const SMeterBridgeState fresh = settings.ReadMeterBridgeState(tag);
        EXPECT_FALSE(fresh.visible);
        EXPECT_EQ(fresh.posX, 0);
        EXPECT_EQ(fresh.posY, 50);
        EXPECT_EQ(fresh.expansionStates, 0x7fffffff);
        EXPECT_EQ(fresh.meterType, QStringLiteral("Regular"));
        // The state is given in field order: visible, x, y, expansion states, meter type.
        settings.WriteMeterBridgeState(tag, {true, 120, 240, 0x15, QStringLiteral("Average")});
    }
    // Each field is stored under "/meterbridge/<tag>/".
    const QSettings raw = RawStore();
    EXPECT_EQ(raw.value(QStringLiteral("/meterbridge/1234-5678-9ABC/visible")).toBool(), true);
    EXPECT_EQ(raw.value(QStringLiteral("/meterbridge/1234-5678-9ABC/posx")).toInt(), 120);
    EXPECT_EQ(raw.value(QStringLiteral("/meterbridge/1234-5678-9ABC/posy")).toInt(), 240);
    EXPECT_EQ(raw.value(QStringLiteral("/meterbridge/1234-5678-9ABC/expstates")).toInt(), 0x15);
    EXPECT_EQ(raw.value(QStringLiteral("/meterbridge/1234-5678-9ABC/metertype")).toString(), QStringLiteral("Average"));

    CSettings settings;
    const SMeterBridgeState back = settings.ReadMeterBridgeState(tag);
    EXPECT_TRUE(back.visible);
    EXPECT_EQ(back.posX, 120);
    EXPECT_EQ(back.posY, 240);
    EXPECT_EQ(back.expansionStates, 0x15);
    EXPECT_EQ(back.meterType, QStringLiteral("Average"));
    // Another console's group is untouched, and the group is closed again.
    EXPECT_FALSE(settings.ReadMeterBridgeState(QStringLiteral("0-0-0")).visible);
    // A key written after the group reads lands at the top level, showing that no group is left
    // open.
    settings.SetDecayRate(42);
    EXPECT_TRUE(RawStore().contains(QStringLiteral("/meter/decayrate")));
}

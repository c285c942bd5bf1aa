/*
 * Reads and writes the program's values in the per-user settings store, one key per value. Each
 * getter passes a fallback for an absent key, and the fallback's C++ type picks how the stored
 * value is converted. Each setter writes one key and syncs the store at once. Numbered keys are a
 * prefix plus the number, and a meter bridge's values sit in a group named by its console's tag
 * text. Peak-hold seconds and the transport-target tag are converted to their stored forms on the
 * way in and out.
 */
#include "Brevint/app/CSettings.h"

#include "Brevint/common/WindowPlacement.h"
#include "Brevint/meterbridge/CMeterBridgeWindow.h"

#include <QPoint>
#include <QSettings>

#include <cmath>

namespace
{
// These are the key paths in the store; changing any text here loses the value each user has
// stored under the old key.
const QString kWindowPosX = QStringLiteral("/window/posx");
const QString kWindowPosY = QStringLiteral("/window/posy");
const QString kWindowWidth = QStringLiteral("/window/width");
const QString kWindowHeight = QStringLiteral("/window/height");
const QString kMeterPosX = QStringLiteral("/window/meterposx");
const QString kMeterPosY = QStringLiteral("/window/meterposy");
const QString kMeterExpStates = QStringLiteral("/window/meterexpstates");
const QString kTimecodePosX = QStringLiteral("/window/tcposx");
const QString kTimecodePosY = QStringLiteral("/window/tcposy");
const QString kTimecodeBigWidth = QStringLiteral("/window/tcbigwidth");
const QString kTimecodeBigHeight = QStringLiteral("/window/tcbigheight");
const QString kTimecodeBigMode = QStringLiteral("/window/tcbigmode");
const QString kSaveSize = QStringLiteral("/window/savesize");
const QString kSplash = QStringLiteral("/window/splash");
const QString kSkipConfirmation = QStringLiteral("/window/brconf");
const QString kNoQuitConfirmation = QStringLiteral("/window/quitcong");
const QString kHideProgress = QStringLiteral("/window/hideprog");
const QString kRestoreTimecode = QStringLiteral("/window/restore/tc");
const QString kRestoreMeterBridge = QStringLiteral("/window/restore/mb");
const QString kLastFolder = QStringLiteral("/hbrowser/last");
const QString kFavoriteCount = QStringLiteral("/hbrowser/favnum");
// Favourites are stored as this prefix plus a slot number, e.g. slot 2 under "/hbrowser/fav/2";
// the count has its own key.
const QString kFavoritePrefix = QStringLiteral("/hbrowser/fav/");
const QString kLastMtcPort = QStringLiteral("/mtcport/lastused");
const QString kMtcPortNumber = QStringLiteral("/mtcport/num");
// The port number follows with no separator, e.g. port 3 under "/mtcport/enabled3".
const QString kMtcEnabledPrefix = QStringLiteral("/mtcport/enabled");
const QString kDecayRate = QStringLiteral("/meter/decayrate");
const QString kPeakHoldTime = QStringLiteral("/meter/peakholdtime");
const QString kPeakHoldInfinite = QStringLiteral("/meter/peakholdinf");
const QString kTransportTarget = QStringLiteral("transport/targetmixer");
// While a group is begun, the bridge keys below are relative to it, so they land under
// "/meterbridge/" + tag text + "/posx" and so on.
const QString kMeterBridgeGroup = QStringLiteral("/meterbridge/");
const QString kBridgeVisible = QStringLiteral("/visible");
const QString kBridgePosX = QStringLiteral("/posx");
const QString kBridgePosY = QStringLiteral("/posy");
const QString kBridgeExpStates = QStringLiteral("/expstates");
const QString kBridgeMeterType = QStringLiteral("/metertype");
const QString kAppVersionKey = QStringLiteral("/app/version");

// GetFavorite and GetLastMtcPort return this when nothing is stored, so an unset value differs
// from a stored empty text.
const QString kInvalid = QStringLiteral("invalid");

// Syncing after every write puts the value on disk even if the program ends before this object is
// destroyed; SetWindowGeometry therefore syncs four times.
template <typename T>
void WriteSetting(QSettings& settings, const QString& key, const T& value)
{
    settings.setValue(key, value);
    settings.sync();
}

// The optional flag reports whether the key exists, because the returned value alone cannot tell a
// stored value equal to the fallback from an absent key.
QVariant ReadValue(const QSettings& settings, const QString& key, const QVariant& fallback, bool* present)
{
    if (present)
        *present = settings.contains(key);
    return settings.value(key, fallback);
}

// The overloads differ only in the fallback's type, which chooses the conversion: 0 gives an int,
// false a bool, 100.0 a double and QString() a text. A stored value that does not convert gives
// that type's zero, not the fallback.
int ReadSetting(const QSettings& settings, const QString& key, int fallback, bool* present = nullptr)
{
    return ReadValue(settings, key, fallback, present).toInt();
}

double ReadSetting(const QSettings& settings, const QString& key, double fallback, bool* present = nullptr)
{
    return ReadValue(settings, key, fallback, present).toDouble();
}

bool ReadSetting(const QSettings& settings, const QString& key, bool fallback, bool* present = nullptr)
{
    return ReadValue(settings, key, fallback, present).toBool();
}

QString ReadSetting(const QSettings& settings, const QString& key, const QString& fallback, bool* present = nullptr)
{
    return ReadValue(settings, key, fallback, present).toString();
}
} // namespace

// Every CSettings opens the same user-scope store under the organisation and application
// constants, so separate objects see the same values.
CSettings::CSettings()
    : m_settings(std::make_unique<QSettings>(QSettings::UserScope, QString::fromLatin1(kOrganisation),
                                             QString::fromLatin1(kApplication)))
{
}

CSettings::~CSettings() = default;

// On a first run the fallbacks give an 800 by 600 window at (0, 50).
int CSettings::GetWindowPosX() const { return ReadSetting(*m_settings, kWindowPosX, 0); }
int CSettings::GetWindowPosY() const { return ReadSetting(*m_settings, kWindowPosY, 50); }
int CSettings::GetWindowWidth() const { return ReadSetting(*m_settings, kWindowWidth, 800); }
int CSettings::GetWindowHeight() const { return ReadSetting(*m_settings, kWindowHeight, 600); }

void CSettings::SetWindowGeometry(int x, int y, int width, int height)
{
    WriteSetting(*m_settings, kWindowPosX, x);
    WriteSetting(*m_settings, kWindowPosY, y);
    WriteSetting(*m_settings, kWindowWidth, width);
    WriteSetting(*m_settings, kWindowHeight, height);
}

int CSettings::GetMeterPosX() const { return ReadSetting(*m_settings, kMeterPosX, 0); }
int CSettings::GetMeterPosY() const { return ReadSetting(*m_settings, kMeterPosY, 50); }

void CSettings::SetMeterPos(int x, int y)
{
    WriteSetting(*m_settings, kMeterPosX, x);
    WriteSetting(*m_settings, kMeterPosY, y);
}

// This fallback equals SMeterBridgeState's default, so an unset value matches a fresh bridge.
int CSettings::GetMeterExpStates() const { return ReadSetting(*m_settings, kMeterExpStates, 0x7fffffff); }
void CSettings::SetMeterExpStates(int states) { WriteSetting(*m_settings, kMeterExpStates, states); }

int CSettings::GetTimecodePosX() const { return ReadSetting(*m_settings, kTimecodePosX, 0); }
int CSettings::GetTimecodePosY() const { return ReadSetting(*m_settings, kTimecodePosY, 50); }

void CSettings::SetTimecodePos(int x, int y)
{
    WriteSetting(*m_settings, kTimecodePosX, x);
    WriteSetting(*m_settings, kTimecodePosY, y);
}

int CSettings::GetTimecodeBigWidth() const { return ReadSetting(*m_settings, kTimecodeBigWidth, 0); }
int CSettings::GetTimecodeBigHeight() const { return ReadSetting(*m_settings, kTimecodeBigHeight, 0); }
void CSettings::SetTimecodeBigWidth(int width) { WriteSetting(*m_settings, kTimecodeBigWidth, width); }
void CSettings::SetTimecodeBigHeight(int height) { WriteSetting(*m_settings, kTimecodeBigHeight, height); }
bool CSettings::GetTimecodeBigMode() const { return ReadSetting(*m_settings, kTimecodeBigMode, false); }
void CSettings::SetTimecodeBigMode(bool big) { WriteSetting(*m_settings, kTimecodeBigMode, big); }

bool CSettings::GetSaveWindowSize() const { return ReadSetting(*m_settings, kSaveSize, true); }
void CSettings::SetSaveWindowSize(bool save) { WriteSetting(*m_settings, kSaveSize, save); }
bool CSettings::GetShowSplash() const { return ReadSetting(*m_settings, kSplash, true); }
void CSettings::SetShowSplash(bool show) { WriteSetting(*m_settings, kSplash, show); }
bool CSettings::GetSkipConfirmation() const { return ReadSetting(*m_settings, kSkipConfirmation, false); }
void CSettings::SetSkipConfirmation(bool skip) { WriteSetting(*m_settings, kSkipConfirmation, skip); }
bool CSettings::GetNoQuitConfirmation() const { return ReadSetting(*m_settings, kNoQuitConfirmation, true); }
void CSettings::SetNoQuitConfirmation(bool noConfirmation)
{
    WriteSetting(*m_settings, kNoQuitConfirmation, noConfirmation);
}
bool CSettings::GetHideProgress() const { return ReadSetting(*m_settings, kHideProgress, false); }
void CSettings::SetHideProgress(bool hide) { WriteSetting(*m_settings, kHideProgress, hide); }
bool CSettings::GetRestoreTimecode() const { return ReadSetting(*m_settings, kRestoreTimecode, false); }
void CSettings::SetRestoreTimecode(bool restore) { WriteSetting(*m_settings, kRestoreTimecode, restore); }
bool CSettings::GetRestoreMeterBridge() const { return ReadSetting(*m_settings, kRestoreMeterBridge, false); }
void CSettings::SetRestoreMeterBridge(bool restore) { WriteSetting(*m_settings, kRestoreMeterBridge, restore); }

QString CSettings::GetLastFolder() const { return ReadSetting(*m_settings, kLastFolder, QString()); }
void CSettings::SetLastFolder(const QString& folder) { WriteSetting(*m_settings, kLastFolder, folder); }
int CSettings::GetFavoriteCount() const { return ReadSetting(*m_settings, kFavoriteCount, 0); }
void CSettings::SetFavoriteCount(int count) { WriteSetting(*m_settings, kFavoriteCount, count); }

// An unwritten slot returns "invalid" rather than an empty text; n is not checked against the
// count or kFavoriteSlots.
QString CSettings::GetFavorite(int n) const
{
    return ReadSetting(*m_settings, kFavoritePrefix + QString::number(n), kInvalid);
}

void CSettings::SetFavorite(const QString& folder, int n)
{
    WriteSetting(*m_settings, kFavoritePrefix + QString::number(n), folder);
}

QString CSettings::GetLastMtcPort(int* number) const
{
    const QString name = ReadSetting(*m_settings, kLastMtcPort, kInvalid);
    if (number)
        *number = ReadSetting(*m_settings, kMtcPortNumber, 0);
    return name;
}

void CSettings::SetLastMtcPort(const QString& name, int number)
{
    WriteSetting(*m_settings, kLastMtcPort, name);
    WriteSetting(*m_settings, kMtcPortNumber, number);
}

bool CSettings::GetMtcPortEnabled(int n) const
{
    return ReadSetting(*m_settings, kMtcEnabledPrefix + QString::number(n), false);
}

void CSettings::SetMtcPortEnabled(bool enabled, int n)
{
    WriteSetting(*m_settings, kMtcEnabledPrefix + QString::number(n), enabled);
}

int CSettings::GetDecayRate() const { return ReadSetting(*m_settings, kDecayRate, 90); }
void CSettings::SetDecayRate(int rate) { WriteSetting(*m_settings, kDecayRate, rate); }

// The store holds whole milliseconds: the fallback 3000 gives 3.0 seconds, and a stored 1500 gives
// 1.5.
double CSettings::GetPeakHoldTime() const { return ReadSetting(*m_settings, kPeakHoldTime, 3000) * 0.001; }

void CSettings::SetPeakHoldTime(double seconds)
{
    // trunc drops the fraction toward zero: 2.5999 s is 2599.9 ms and is stored as 2599, so the
    // value read back can be up to a millisecond short.
    WriteSetting(*m_settings, kPeakHoldTime, int(std::trunc(seconds * 1000.0)));
}

bool CSettings::GetPeakHoldInfinite() const { return ReadSetting(*m_settings, kPeakHoldInfinite, false); }
void CSettings::SetPeakHoldInfinite(bool infinite) { WriteSetting(*m_settings, kPeakHoldInfinite, infinite); }

tIdTag CSettings::GetTransportTarget() const
{
    return ParseIdTag(ReadSetting(*m_settings, kTransportTarget, QString()));
}

void CSettings::SetTransportTarget(const tIdTag& tag)
{
    WriteSetting(*m_settings, kTransportTarget, TransportTargetText(tag));
}

// Starting from a default-built state lets a key missing from the group keep the struct's default,
// e.g. posY 50 and meterType "Regular".
SMeterBridgeState CSettings::ReadMeterBridgeState(const QString& idTagText)
{
    const SMeterBridgeState defaults;
    SMeterBridgeState state;
    // Keys stay relative to this group until endGroup. Any key read before the group is ended
    // would be looked up inside the bridge's group.
    m_settings->beginGroup(kMeterBridgeGroup + idTagText);
    state.posX = ReadSetting(*m_settings, kBridgePosX, defaults.posX);
    state.posY = ReadSetting(*m_settings, kBridgePosY, defaults.posY);
    state.expansionStates = ReadSetting(*m_settings, kBridgeExpStates, defaults.expansionStates);
    state.meterType = ReadSetting(*m_settings, kBridgeMeterType, defaults.meterType);
    state.visible = ReadSetting(*m_settings, kBridgeVisible, defaults.visible);
    m_settings->endGroup();
    return state;
}

void CSettings::WriteMeterBridgeState(const QString& idTagText, const SMeterBridgeState& state)
{
    m_settings->beginGroup(kMeterBridgeGroup + idTagText);
    WriteSetting(*m_settings, kBridgeVisible, state.visible);
    WriteSetting(*m_settings, kBridgePosX, state.posX);
    WriteSetting(*m_settings, kBridgePosY, state.posY);
    WriteSetting(*m_settings, kBridgeExpStates, state.expansionStates);
    WriteSetting(*m_settings, kBridgeMeterType, state.meterType);
    m_settings->endGroup();
}

namespace
{
// Load and save take the group name from this one conversion, so a bridge reads back the group it
// wrote.
QString BridgeGroupText(const CMeterBridgeWindow& bridge) { return QString::fromStdString(FormatIdTag(bridge.IdTag())); }
} // namespace

// Position, open rows and meter type are applied even when the bridge stays hidden.
void CSettings::LoadMeterBridgeSettings(CMeterBridgeWindow& bridge)
{
    const SMeterBridgeState state = ReadMeterBridgeState(BridgeGroupText(bridge));
    MoveFrameTo(bridge, QPoint(state.posX, state.posY));
    bridge.SetExpansionStates(state.expansionStates);
    bridge.SetMeterTypeText(state.meterType);
    // A stored false leaves the bridge as it is; it does not hide it.
    if (state.visible)
        bridge.show();
}

// The brace list fills SMeterBridgeState in member order (visible, posX, posY, expansionStates,
// meterType); reordering the struct's members would shift these values.
void CSettings::SaveMeterBridgeSettings(const CMeterBridgeWindow& bridge)
{
    WriteMeterBridgeState(BridgeGroupText(bridge), {!bridge.isHidden(), bridge.pos().x(), bridge.pos().y(),
                                                    bridge.ExpansionStates(), bridge.MeterTypeText()});
}

// The version is stored as a double. A missing key gives 100.0, read as 100, and 150.0 reads as
// 150; int() drops any fraction.
int CSettings::GetAppVersion() const { return int(ReadSetting(*m_settings, kAppVersionKey, 100.0)); }
void CSettings::SetAppVersion() { WriteSetting(*m_settings, kAppVersionKey, kAppVersion); }

// Each byte becomes two upper-case hexadecimal digits, with a dash before each byte at an even
// index after the first. Bytes 0x0A 0xBC 0x12 0x34 0x05 give "0ABC-1234-05", and an empty tag
// gives an empty text.
QString CSettings::TransportTargetText(const tIdTag& tag)
{
    QString text;
    for (std::size_t i = 0; i < tag.size(); ++i) {
        if (i > 0 && i % 2 == 0)
            text += QLatin1Char('-');
        // Width 2 with '0' padding keeps a one-digit byte at two characters, e.g. 0x05 as "05", so
        // every byte takes the same width when parsed back.
        text += QStringLiteral("%1").arg(tag[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

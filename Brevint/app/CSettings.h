#pragma once

#include "link/IdTag.h"

#include <QString>

#include <memory>

class CMeterBridgeWindow;
class QSettings;

// What a meter bridge keeps between runs, under "/meterbridge/" + the ID tag
// text of its console.
struct SMeterBridgeState
{
    bool visible = false;
    int posX = 0;
    int posY = 50;
    int expansionStates = 0x7fffffff;
    QString meterType = QStringLiteral("Regular");
};

// The only door to the stored settings. Build one on the stack where it is
// needed, read or write, and let it go: every write is synced at once.
class CSettings
{
public:
    static constexpr const char* kOrganisation = "orvant.example";
    static constexpr const char* kApplication = "ORVANT Deskhand";
    static constexpr double kAppVersion = 150.0;
    static constexpr int kFavoriteSlots = 5;

    CSettings();
    ~CSettings();
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    int GetWindowPosX() const;
    int GetWindowPosY() const;
    int GetWindowWidth() const;
    int GetWindowHeight() const;
    void SetWindowGeometry(int x, int y, int width, int height);

    int GetMeterPosX() const;
    int GetMeterPosY() const;
    void SetMeterPos(int x, int y);
    int GetMeterExpStates() const;
    void SetMeterExpStates(int states);

    int GetTimecodePosX() const;
    int GetTimecodePosY() const;
    void SetTimecodePos(int x, int y);
    int GetTimecodeBigWidth() const;
    int GetTimecodeBigHeight() const;
    void SetTimecodeBigWidth(int width);
    void SetTimecodeBigHeight(int height);
    bool GetTimecodeBigMode() const;
    void SetTimecodeBigMode(bool big);

    bool GetSaveWindowSize() const;
    void SetSaveWindowSize(bool save);
    bool GetShowSplash() const;
    void SetShowSplash(bool show);
    bool GetSkipConfirmation() const;
    void SetSkipConfirmation(bool skip);
    bool GetNoQuitConfirmation() const;
    void SetNoQuitConfirmation(bool noConfirmation);
    bool GetHideProgress() const;
    void SetHideProgress(bool hide);
    bool GetRestoreTimecode() const;
    void SetRestoreTimecode(bool restore);
    bool GetRestoreMeterBridge() const;
    void SetRestoreMeterBridge(bool restore);

    // A null text when the key was never written; a stored empty text stays empty.
    QString GetLastFolder() const;
    void SetLastFolder(const QString& folder);
    int GetFavoriteCount() const;
    void SetFavoriteCount(int count);
    QString GetFavorite(int n) const;
    void SetFavorite(const QString& folder, int n);

    // The port name; *number, when asked, gets "/mtcport/num".
    QString GetLastMtcPort(int* number = nullptr) const;
    void SetLastMtcPort(const QString& name, int number);
    bool GetMtcPortEnabled(int n) const;
    void SetMtcPortEnabled(bool enabled, int n);

    int GetDecayRate() const;
    void SetDecayRate(int rate);
    // Seconds outside, whole milliseconds in the store.
    double GetPeakHoldTime() const;
    void SetPeakHoldTime(double seconds);
    bool GetPeakHoldInfinite() const;
    void SetPeakHoldInfinite(bool infinite);

    // Stored as two hexadecimal digits per byte, so every tag reads back as it
    // was written (ParseIdTag reads this form); older values in the settings-key
    // form still read where that form was unambiguous.
    tIdTag GetTransportTarget() const;
    void SetTransportTarget(const tIdTag& tag);

    // The group of one console's meter bridge; idTagText is the tag's
    // settings text form ("1234-5678-9ABC").
    SMeterBridgeState ReadMeterBridgeState(const QString& idTagText);
    void WriteMeterBridgeState(const QString& idTagText, const SMeterBridgeState& state);
    // The bridge's group by its console's ID tag: loading moves the bridge,
    // restores its open rows and meter type, and shows it when it was visible;
    // saving stores all of that.
    void LoadMeterBridgeSettings(CMeterBridgeWindow& bridge);
    void SaveMeterBridgeSettings(const CMeterBridgeWindow& bridge);

    int GetAppVersion() const;
    void SetAppVersion();

    // The text form of a stored transport target.
    static QString TransportTargetText(const tIdTag& tag);

private:
    std::unique_ptr<QSettings> m_settings;
};

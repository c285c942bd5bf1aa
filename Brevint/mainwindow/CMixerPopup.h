#pragma once

#include "link/MixerToken.h"

#include <QComboBox>

#include <vector>

class CMixerRegistry;

// A combo box of the connected consoles, one item per console of the
// registry in token order, each showing the console's display name. Choosing
// an item announces its console's token.
class CMixerPopup : public QComboBox
{
    Q_OBJECT

public:
    // Over the process-wide console registry.
    explicit CMixerPopup(QWidget* parent);
    // Over the given one, which outlives the popup.
    CMixerPopup(QWidget* parent, const CMixerRegistry& registry);

    // Rebuilds the items from the registry; the console chosen or set last
    // stays current while it is still there, else the first item is.
    void RefillMixerList();

    tToken CurrentToken() const { return m_currentToken; }
    // The token of each item, in item order.
    const std::vector<tToken>& Tokens() const { return m_tokens; }

signals:
    void MixerSelected(tToken token);

public slots:
    // Makes the console's item current; nothing when it has none.
    void SetCurrentMixer(tToken token);

private slots:
    void EmitTokenSignal(int index);

private:
    const CMixerRegistry& m_registry;
    std::vector<tToken> m_tokens;
    tToken m_currentToken = kNoToken;
};

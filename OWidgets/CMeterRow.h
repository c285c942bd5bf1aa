#pragma once

#include <QWidget>

#include <vector>

class CMeterRowHeader;
class QHBoxLayout;
class QVBoxLayout;

namespace NOrvant
{
class CExpansionButton;
class CMeter;
class CMeterLabel;

// One expandable section of a meter bridge: a header (expansion button with
// the title, and a grey rule) over a black body holding the group captions
// above a bridge-style CMeter, optionally followed by the two-meter master pair
// captioned "L R". The button shows and hides the body; the row fixes its own
// size after every change.
class CMeterRow : public QWidget
{
    Q_OBJECT

public:
    // masterIndex -1: no master pair.
    CMeterRow(QWidget* parent, const QString& title, int meterCount, int metersPerGroup, int firstIndex,
              int consoleSlot, int levelParmId, int peakParmId, int masterIndex);
    ~CMeterRow() override;

    // The header's width, and the body's width from the row's current width.
    void SetRowWidth(int width);
    // Show or hide the master pair and its caption; nothing without a pair.
    void ShowMasterMeters();
    void HideMasterMeters();
    virtual void SetHeaderBackgroundColor(const QColor& colour);

    bool IsExpanded() const;
    CMeter* RowMeter() const { return m_rowMeter; }
    // Null without a master pair.
    CMeter* MasterMeter() const { return m_masterMeter; }
    CExpansionButton* ExpandButton() const { return m_expandButton; }
    QWidget* Body() const { return m_bodyWidget; }
    // The group captions in order, then the "L R" caption with a pair; the
    // meter bridge rewrites their texts.
    const std::vector<CMeterLabel*>& Captions() const { return m_captions; }

public slots:
    void SetExpand(bool expand);

signals:
    void ExpandStateChange(bool inExpand);

private:
    void CreateHeader(const QString& title);
    void CreateBody();
    void CreateGroupLabels();
    void CreateMasterPair(int masterIndex, int consoleSlot, int levelParmId, int peakParmId);
    void FixSize();

    CMeter* m_rowMeter = nullptr;
    CMeter* m_masterMeter = nullptr;
    CMeterLabel* m_masterLabel = nullptr;
    CExpansionButton* m_expandButton = nullptr;
    QWidget* m_bodyWidget = nullptr;
    QVBoxLayout* m_rowLayout = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QHBoxLayout* m_labelRow = nullptr;
    QHBoxLayout* m_meterRow = nullptr;
    CMeterRowHeader* m_headerFrame = nullptr;
    int m_meterCount;
    int m_metersPerGroup;
    int m_firstIndex;
    std::vector<CMeterLabel*> m_captions;
};
} // namespace NOrvant

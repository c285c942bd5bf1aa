/*
 * Builds one console's meter bridge window: a collapsible settings panel with meter type, meter
 * point, decay and peak hold controls, above three meter rows laid out by console model. Every
 * bridge shares one meter receiver, which the first bridge creates and the last one deletes, and
 * the meter stream runs only while at least one bridge is visible. Control changes write shared
 * parameters tagged with the bridge's client id. Parameter-changed events come back through
 * OnEvent, which posts them to the window; customEvent then updates the controls with their
 * signals blocked, and changes this bridge made itself are skipped.
 */
#include "Brevint/meterbridge/CMeterBridgeWindow.h"

#include "OWidgets/CExpansionButton.h"
#include "OWidgets/CMeter.h"
#include "OWidgets/CMeterLabel.h"
#include "OWidgets/CMeterRow.h"
#include "OWidgets/CMeterRowHeader.h"
#include "OWidgets/ImageHelpers.h"
#include "core/CEventQueueList.h"
#include "core/CParmRegistry.h"
#include "link/CMeterReceiver.h"
#include "link/CMixerRegistry.h"
#include "link/ConsoleParameters.h"
#include "link/EventQueueId.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace
{
const QString kImagePrefix = QStringLiteral(":/Brevint/images/");

// Shared by every bridge; touched on the user-interface thread only.
CMeterReceiver* s_receiver = nullptr;
// Bridges constructed and not yet destroyed; the shared receiver is deleted when this falls to
// zero.
int s_bridgeCount = 0;
// Bridges currently shown, counted in setVisible.
int s_visibleCount = 0;
// Each new bridge takes the next value as its client id, which marks the parameter writes it
// makes.
std::uint8_t s_nextClientId = CMeterBridgeWindow::kFirstClientId;
CMixerRegistry* s_registry = nullptr; // null: the program's
std::uint32_t s_queueId = kMainEventQueueId;

// One meter row: its title, how many meters it has and the meter index of its first one.
struct SRowLayout
{
    const char* title;
    int meters;
    int firstIndex;
};

// Per model: the three rows, the master meter's index, the captions of the two channel meter point
// boxes and the third row's group captions.
struct SModelLayout
{
    SRowLayout rows[3];
    int masterIndex;
    const char* fullPointCaption;
    const char* simplePointCaption;
    std::vector<const char*> thirdRowCaptions;
};

// Rows follow one another without gaps, and masterIndex is one past the last meter: 48 + 24 = 72
// here, 64 + 36 = 100 for the larger model.
const SModelLayout kVR2200 = {{{"Channels 1 - 24", 24, 0}, {"Channels 25 - 48", 24, 24}, {"Mixer and Aux Buss", 24, 48}},
                              72,
                              "Ch 1-32 Meter Point:",
                              "Ch 33-48 Meter Point:",
                              {"Buss 1 - 8", "Buss 9 - 16", "Aux 1 - 8"}};
const SModelLayout kVR4400 = {{{"Channels 1 - 32", 32, 0}, {"Channels 33 - 64", 32, 32}, {"Mixer and Aux Buss", 36, 64}},
                              100,
                              "Ch 1-48 Meter Point:",
                              "Ch 49-64 Meter Point:",
                              {"Buss 1 - 8", "Buss 9 - 16", "Buss 17 - 24", "Aux 1 - 8", "Aux 9 - 12"}};

// The registry accepts only the two models; anything else takes the larger
// layout.
const SModelLayout& LayoutOf(int model) { return model == kModelVR2200 ? kVR2200 : kVR4400; }

constexpr int kMetersPerGroup = 8;
constexpr int kGridSpacing = 2;
constexpr int kGridGap = 30;
constexpr int kPanelMargin = 10;
constexpr int kValueLabelWidth = 60;
constexpr int kValueFontPixels = 10;
const CIndex kSingle(0);

CRefHandle<CParm> Parm(int id) { return GetParmRegistry().GetParm(id); }

QString Text(const std::u16string& text) { return QString::fromStdU16String(text); }

// Empty when the parameter is missing or gives no text.
QString FormattedValue(int id)
{
    CRefHandle<CRefWString> text;
    if (const CRefHandle<CParm> parm = Parm(id))
        parm->FormatValue(text, kSingle);
    return text ? Text(text->GetString()) : QString();
}

QString ParmCaption(int id)
{
    const CRefHandle<CParm> parm = Parm(id);
    // The parameter's name plus a colon, or empty when the parameter is missing.
    return parm ? Text(parm->GetName()) + QStringLiteral(":") : QString();
}

// Throughout this file the hold time's maximum stands for an infinite hold; it is 0 without the
// parameter.
double HoldMaximum()
{
    const CRefHandle<CParm> parm = Parm(kParmPeakHoldTime);
    return parm ? parm->GetDoubleMax(kSingle) : 0.0;
}

QComboBox* ComboOf(QWidget* parent, std::initializer_list<const char*> entries)
{
    auto* box = new QComboBox(parent);
    for (const char* entry : entries)
        box->addItem(QString::fromLatin1(entry));
    return box;
}

QLabel* ValueLabel(QWidget* parent, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setAlignment(alignment);
    label->setFixedWidth(kValueLabelWidth);
    QFont font = label->font();
    font.setPixelSize(kValueFontPixels);
    label->setFont(font);
    return label;
}
} // namespace

// The registry and the queue come from SetLink's last values and stay fixed for this bridge's
// life.
CMeterBridgeWindow::CMeterBridgeWindow(QWidget* parent, tToken token, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_registry(s_registry ? *s_registry : GetMixerRegistry())
    , m_queueId(s_queueId)
    , m_token(token)
    , m_clientId(s_nextClientId++)
    , m_texture(kImagePrefix + QStringLiteral("StripTexture.png"))
{
    setObjectName(QStringLiteral("Meter Bridge"));
    // The model picks the row layout and the captions built below.
    const int model = m_registry.MixerModelOf(token);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CreateHeader());
    layout->addWidget(CreateSettingsPanel(model));
    CreateRows(model);
    for (NOrvant::CMeterRow* row : m_meterRows)
        layout->addWidget(row);
    auto* bottom = new QLabel(this);
    bottom->setPixmap(QPixmap(kImagePrefix + QStringLiteral("WindowBottomTexture.png")));
    bottom->setScaledContents(true);
    bottom->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(bottom);

    // The size is fixed before SetBackground and SetRowWidth, because both read the final width.
    setFixedSize(sizeHint());
    SetBackground();
    for (NOrvant::CMeterRow* row : m_meterRows)
        row->SetRowWidth(width());
    setWindowIcon(QIcon(kImagePrefix + QStringLiteral("BrevintIcon.png")));

    // Only parameter-changed events on this queue reach OnEvent.
    GetEventQueueList().RegisterReceiver(m_queueId, this, kEventClassParmChanged);
    // The first bridge creates the shared receiver with its own queue and registry; later bridges
    // reuse it.
    if (!s_receiver)
        s_receiver = new CMeterReceiver(m_queueId, m_registry);
    ++s_bridgeCount;
}

CMeterBridgeWindow::~CMeterBridgeWindow()
{
    // A bridge deleted while shown counts as hidden first, so the streams stop
    // with the last visible one.
    if (!isHidden())
        setVisible(false);
    // Waits for a delivery in progress, so no event reaches a half-destroyed window.
    UnregisterAll();
    if (--s_bridgeCount == 0) {
        delete s_receiver;
        s_receiver = nullptr;
    }
}

QWidget* CMeterBridgeWindow::CreateHeader()
{
    auto* header = new QWidget(this);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_settingsButton = new NOrvant::CExpansionButton(QStringLiteral("Settings").toUpper(), header);
    // Starts checked, to match the settings panel, which starts shown.
    m_settingsButton->setChecked(true);
    m_settingsButton->setFixedSize(m_settingsButton->sizeHint());
    layout->addWidget(m_settingsButton);
    layout->addWidget(NOrvant::CreateHeaderRule(header));
    connect(m_settingsButton, &QCheckBox::toggled, this, &CMeterBridgeWindow::SettingsExpansion);
    return header;
}

QWidget* CMeterBridgeWindow::CreateSettingsPanel(int model)
{
    m_settingsHolder = new QWidget(this);
    auto* holderLayout = new QHBoxLayout(m_settingsHolder);
    holderLayout->addSpacing(kPanelMargin);
    m_settingsPanel = new QGroupBox(m_settingsHolder);
    holderLayout->addWidget(m_settingsPanel);
    holderLayout->addSpacing(kPanelMargin);

    auto* row = new QHBoxLayout(m_settingsPanel);
    row->addLayout(CreatePointGrid(model));
    row->addSpacing(kGridGap);
    row->addLayout(CreateTimeGrid());
    return m_settingsHolder;
}

QGridLayout* CMeterBridgeWindow::CreatePointGrid(int model)
{
    const SModelLayout& layout = LayoutOf(model);
    QWidget* panel = m_settingsPanel;
    auto* grid = new QGridLayout;
    grid->setSpacing(kGridSpacing);
    // A combo's item index is the value itself: it goes straight to SendMeterPoint, and
    // customEvent sets the index from a received value.
    m_meterTypeBox = ComboOf(panel, {"Regular", "Average"});
    m_fullPointBox = ComboOf(panel, {"Input", "Pre Gate", "Post Gate", "Pre Insert", "Post Fader"});
    m_simplePointBox = ComboOf(panel, {"Input", "Post Fader"});
    m_bussPointBox = ComboOf(panel, {"Pre Comp", "Pre Fader", "Post Fader"});
    // Label and combo pairs, one grid row each; the two channel captions depend on the model.
    const std::pair<const char*, QComboBox*> rows[] = {
        {"Meter Type:", m_meterTypeBox},
        {layout.fullPointCaption, m_fullPointBox},
        {layout.simplePointCaption, m_simplePointBox},
        {"Buss Meter Point:", m_bussPointBox},
    };
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(rows[i].first), panel), i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    connect(m_meterTypeBox, &QComboBox::activated, this, &CMeterBridgeWindow::MeterTypeMenuSelect);
    connect(m_fullPointBox, &QComboBox::activated, this, &CMeterBridgeWindow::MeterPointFullChMenuSelect);
    connect(m_simplePointBox, &QComboBox::activated, this, &CMeterBridgeWindow::MeterPointSimpleChMenuSelect);
    connect(m_bussPointBox, &QComboBox::activated, this, &CMeterBridgeWindow::MeterPointMasterMenuSelect);
    return grid;
}

QGridLayout* CMeterBridgeWindow::CreateTimeGrid()
{
    QWidget* panel = m_settingsPanel;
    auto* grid = new QGridLayout;
    grid->setSpacing(kGridSpacing);

    const CRefHandle<CParm> decay = Parm(kParmMeterDecayRate);
    m_decaySlider = new QSlider(Qt::Horizontal, panel);
    if (decay) {
        // Without the parameter the slider keeps Qt's default range and value.
        m_decaySlider->setRange(decay->GetIntMin(kSingle), decay->GetIntMax(kSingle));
        m_decaySlider->setValue(decay->GetInt(kSingle));
    }
    m_decaySlider->setPageStep(1);
    m_decayLabel = ValueLabel(panel, Qt::AlignRight | Qt::AlignBottom);
    m_decayLabel->setText(DecayText());
    grid->addWidget(new QLabel(ParmCaption(kParmMeterDecayRate), panel), 0, 0);
    grid->addWidget(m_decaySlider, 0, 1);
    grid->addWidget(m_decayLabel, 0, 2);
    connect(m_decaySlider, &QSlider::valueChanged, this, &CMeterBridgeWindow::SetMeterDecayRate);

    const CRefHandle<CParm> hold = Parm(kParmPeakHoldTime);
    m_infiniteBox = new QCheckBox(QStringLiteral("Infinite"), panel);
    grid->addWidget(new QLabel(ParmCaption(kParmPeakHoldTime), panel), 1, 0);
    grid->addWidget(m_infiniteBox, 1, 1);
    connect(m_infiniteBox, &QCheckBox::toggled, this, &CMeterBridgeWindow::InfinityToggled);

    // A missing hold parameter falls back to the remembered finite hold.
    const double seconds = hold ? hold->GetDouble(kSingle) : m_lastFiniteHold;
    const bool infinite = seconds == HoldMaximum();
    // When the hold is infinite, the parameter's default becomes the finite value that the slider
    // shows and that unticking restores.
    m_lastFiniteHold = infinite && hold ? hold->GetDescriptor().GetDefault().GetDouble() : seconds;
    m_holdSlider = new QSlider(Qt::Horizontal, panel);
    // The slider counts tenths of a second and stops one tenth below the maximum, since the
    // maximum means infinite.
    if (hold)
        m_holdSlider->setRange(int(std::trunc(hold->GetDoubleMin(kSingle) * 10)),
                               int(std::trunc((hold->GetDoubleMax(kSingle) - 0.1) * 10)));
    m_holdSlider->setPageStep(1);
    m_holdSlider->setValue(int(std::trunc(m_lastFiniteHold * 10)));
    m_holdLabel = ValueLabel(panel, Qt::AlignRight);
    // While the hold is infinite, the label shows the remembered finite value with the parameter's
    // unit label instead of the formatted current value.
    m_holdLabel->setText(infinite ? QString::number(m_lastFiniteHold, 'g', 6) + QStringLiteral(" ") +
                                        Text(hold->GetLabel(true))
                                  : HoldText());
    grid->addWidget(m_holdSlider, 2, 1);
    grid->addWidget(m_holdLabel, 2, 2);
    connect(m_holdSlider, &QSlider::valueChanged, this, &CMeterBridgeWindow::SetMeterWindowFromSlider);

    auto* clear = new QPushButton(QStringLiteral("Clear Peaks"), panel);
    clear->setObjectName(QStringLiteral("clear peaks button"));
    clear->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    grid->addWidget(clear, 3, 0);
    connect(clear, &QPushButton::released, this, &CMeterBridgeWindow::ClearPeaks);

    // Sets the Infinite box and enables or disables the slider and its label to match the current
    // hold.
    UpdatePeakHoldControls(seconds);
    return grid;
}

void CMeterBridgeWindow::CreateRows(int model)
{
    const SModelLayout& layout = LayoutOf(model);
    // The console's position in the registry, given to each row so it picks that console's meters.
    const int slot = m_registry.IndexOfToken(m_token);
    for (const SRowLayout& row : layout.rows) {
        auto* meterRow = new NOrvant::CMeterRow(this, QString::fromLatin1(row.title).toUpper(), row.meters,
                                                kMetersPerGroup, row.firstIndex, slot, kParmRegularMeter,
                                                kParmPeakMeter, layout.masterIndex);
        connect(meterRow, &NOrvant::CMeterRow::ExpandStateChange, this, &CMeterBridgeWindow::MeterRowExpansion);
        m_meterRows.push_back(meterRow);
    }
    // The third row's group captions replace its defaults; the loop stops at the end of either
    // list.
    const std::vector<NOrvant::CMeterLabel*>& captions = m_meterRows.back()->Captions();
    for (std::size_t i = 0; i < layout.thirdRowCaptions.size() && i < captions.size(); ++i)
        captions[i]->SetText(QString::fromLatin1(layout.thirdRowCaptions[i]));
}

void CMeterBridgeWindow::SetBackground()
{
    // The texture is tiled across the full width, one texture high, then shaded by column; it is
    // set for all three colour groups, so the background stays the same when the window is
    // inactive.
    QPixmap background(width(), m_texture.height());
    QPainter(&background).drawTiledPixmap(background.rect(), m_texture);
    NOrvant::ShadePixmapColumns(background);
    QPalette palette = this->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, backgroundRole(), QBrush(background));
    setPalette(palette);
}

void CMeterBridgeWindow::setVisible(bool visible)
{
    // With no change in visibility the call goes straight to Qt without touching the count, so
    // repeated shows or hides cannot skew it.
    if (visible == !isHidden()) {
        QWidget::setVisible(visible);
        return;
    }
    if (visible) {
        // The first bridge to appear starts the stream; later ones only raise the count.
        if (s_visibleCount++ == 0 && s_receiver)
            s_receiver->StartMeterStream();
    } else if (--s_visibleCount == 0 && s_receiver) {
        s_receiver->StopMeterStream();
    }
    QWidget::setVisible(visible);
    // Once shown, each row reapplies its current expansion state.
    if (visible)
        for (NOrvant::CMeterRow* row : m_meterRows)
            row->SetExpand(row->IsExpanded());
}

void CMeterBridgeWindow::OnEvent(const CRefHandle<CEvent>& event)
{
    if (!event || event->GetClass() != kEventClassParmChanged)
        return;
    int id = 0;
    CParmClientIndex index;
    CParmValue value;
    // A missing id, index or value drops the event.
    if (GetIntParameter(kEventParmParmId, *event, id) != 0 || GetIndexParameter(kEventParmIndex, *event, index) != 0 ||
        GetValueParameter(kEventParmValue, *event, value) != 0)
        return;
    switch (id) {
    case kParmMeterPointFullChannels:
    case kParmMeterPointSimpleChannels:
    case kParmMeterPointMaster:
        // Meter point changes count only for this bridge's console slot; the kind, 0, 1 or 2, is
        // the id's offset from the full-channel id.
        if (index == CIndex(std::uint16_t(m_registry.IndexOfToken(m_token))))
            QCoreApplication::postEvent(this, new CMeterPointEvent(id - kParmMeterPointFullChannels, value.GetInt()));
        break;
    case kParmMeterDecayRate:
        // Changes this bridge wrote carry its client id and are skipped, so its own slider moves
        // are not echoed back.
        if (index.GetClientId() != m_clientId)
            QCoreApplication::postEvent(this, new CMeterDecayRateEvent(value.GetInt()));
        break;
    case kParmPeakHoldTime:
        if (index.GetClientId() != m_clientId)
            QCoreApplication::postEvent(this, new CMeterWindowEvent(value.GetDouble()));
        break;
    default:
        break;
    }
}

void CMeterBridgeWindow::customEvent(QEvent* event)
{
    switch (int(event->type())) {
    case CMeterPointEvent::kType: {
        const auto* point = static_cast<CMeterPointEvent*>(event);
        QComboBox* boxes[] = {m_fullPointBox, m_simplePointBox, m_bussPointBox};
        // The kind picks the full, simple or buss box; any other kind is dropped.
        if (point->kind >= 0 && point->kind < 3)
            boxes[point->kind]->setCurrentIndex(point->value);
        break;
    }
    case CMeterDecayRateEvent::kType:
        UpdateDecayControls(static_cast<CMeterDecayRateEvent*>(event)->rate);
        break;
    case CMeterWindowEvent::kType:
        UpdatePeakHoldControls(static_cast<CMeterWindowEvent*>(event)->seconds);
        break;
    default:
        QWidget::customEvent(event);
    }
}

tIdTag CMeterBridgeWindow::IdTag() const { return m_registry.IdTagOf(m_token); }

void CMeterBridgeWindow::MeterTypeMenuSelect(int index)
{
    // Index 1 is Average; any other index means Regular.
    const int level = index == 1 ? kParmAverageMeter : kParmRegularMeter;
    for (NOrvant::CMeterRow* row : m_meterRows) {
        // From now on each row meter and each master meter reads the chosen level parameter.
        row->RowMeter()->levelParmId = level;
        if (row->MasterMeter())
            row->MasterMeter()->levelParmId = level;
    }
}

void CMeterBridgeWindow::SendMeterPoint(int kind, int index)
{
    if (s_receiver)
        s_receiver->SendMeterPoint(m_registry.IndexOfToken(m_token), kind, index);
}

void CMeterBridgeWindow::MeterPointFullChMenuSelect(int index) { SendMeterPoint(CMeterReceiver::kMeterPointFull, index); }

void CMeterBridgeWindow::MeterPointSimpleChMenuSelect(int index)
{
    SendMeterPoint(CMeterReceiver::kMeterPointSimple, index);
}

void CMeterBridgeWindow::MeterPointMasterMenuSelect(int index)
{
    SendMeterPoint(CMeterReceiver::kMeterPointMaster, index);
}

void CMeterBridgeWindow::FitToContents()
{
    // Pending events are processed first, so children just shown or hidden count before the size
    // is recomputed and fixed to the new hint.
    QCoreApplication::processEvents();
    adjustSize();
    setFixedSize(sizeHint());
    layout()->activate();
}

void CMeterBridgeWindow::MeterRowExpansion(bool)
{
    // The last expanded row carries the master meters, or the first row when none is expanded:
    // with rows 0 and 1 expanded, row 1 does.
    NOrvant::CMeterRow* lowest = m_meterRows.front();
    for (NOrvant::CMeterRow* row : m_meterRows)
        if (row->IsExpanded())
            lowest = row;
    for (NOrvant::CMeterRow* row : m_meterRows)
        if (row != lowest)
            row->HideMasterMeters();
    lowest->ShowMasterMeters();
    FitToContents();
}

void CMeterBridgeWindow::SettingsExpansion(bool expand)
{
    // Keeps the button's check in step with the panel when the call comes from SetExpansionStates.
    m_settingsButton->setChecked(expand);
    m_settingsHolder->setVisible(expand);
    FitToContents();
}

void CMeterBridgeWindow::ClearPeaks()
{
    if (s_receiver)
        s_receiver->ClearPeaksAndHistory(false);
}

QString CMeterBridgeWindow::DecayText() const { return FormattedValue(kParmMeterDecayRate); }

QString CMeterBridgeWindow::HoldText() const { return FormattedValue(kParmPeakHoldTime); }

void CMeterBridgeWindow::SetMeterDecayRate(int rate)
{
    const CRefHandle<CParm> decay = Parm(kParmMeterDecayRate);
    // Written only when it differs, and tagged with this bridge's client id so that OnEvent
    // ignores the change.
    if (decay && rate != decay->GetInt(kSingle))
        decay->SetInt(CParmClientIndex(kSingle, m_clientId), rate);
    m_decayLabel->setText(DecayText());
}

void CMeterBridgeWindow::SetMeterWindowFromSlider(int tenths)
{
    // The slider counts tenths, so 25 gives about 2.5 seconds, kept as the finite hold for the
    // Infinite box.
    m_lastFiniteHold = tenths * 0.1;
    if (const CRefHandle<CParm> hold = Parm(kParmPeakHoldTime))
        hold->SetDouble(CParmClientIndex(kSingle, m_clientId), m_lastFiniteHold);
    m_holdLabel->setText(HoldText());
}

void CMeterBridgeWindow::InfinityToggled(bool on)
{
    if (const CRefHandle<CParm> hold = Parm(kParmPeakHoldTime))
        hold->SetDouble(CParmClientIndex(kSingle, m_clientId), on ? HoldMaximum() : m_lastFiniteHold);
    m_holdSlider->setEnabled(!on);
    m_holdLabel->setEnabled(!on);
}

void CMeterBridgeWindow::UpdateDecayControls(int rate)
{
    if (m_decaySlider->value() != rate) {
        // Blocked so that setting the slider does not call SetMeterDecayRate and write the value
        // back.
        const QSignalBlocker blocker(m_decaySlider);
        m_decaySlider->setValue(rate);
    }
    m_decayLabel->setText(DecayText());
}

void CMeterBridgeWindow::UpdatePeakHoldControls(double seconds)
{
    // Blocked throughout so that setChecked does not call InfinityToggled and rewrite the
    // parameter.
    const QSignalBlocker blockInfinite(m_infiniteBox);
    // Any value other than the maximum is a finite hold, shown on the slider in tenths.
    if (seconds != HoldMaximum()) {
        m_holdSlider->setEnabled(true);
        m_holdLabel->setEnabled(true);
        m_infiniteBox->setChecked(false);
        m_lastFiniteHold = seconds;
        const QSignalBlocker blockSlider(m_holdSlider);
        m_holdSlider->setValue(int(std::trunc(seconds * 10)));
        m_holdLabel->setText(HoldText());
    } else {
        m_holdSlider->setEnabled(false);
        m_holdLabel->setEnabled(false);
        m_infiniteBox->setChecked(true);
    }
}

int CMeterBridgeWindow::ExpansionStates() const
{
    // Bit 0 is the settings panel and bit i + 1 is row i: settings shown with rows 0 and 2
    // expanded gives 1 + 2 + 8 = 11.
    int mask = m_settingsHolder->isHidden() ? 0 : 1;
    for (std::size_t i = 0; i < m_meterRows.size(); ++i)
        if (m_meterRows[i]->IsExpanded())
            mask |= 1 << (i + 1);
    return mask;
}

void CMeterBridgeWindow::SetExpansionStates(int mask)
{
    // The bits are as in ExpansionStates: 11 shows the settings, expands rows 0 and 2 and
    // collapses row 1.
    SettingsExpansion(mask & 1);
    for (std::size_t i = 0; i < m_meterRows.size(); ++i)
        m_meterRows[i]->SetExpand(mask >> (i + 1) & 1);
}

QString CMeterBridgeWindow::MeterTypeText() const { return m_meterTypeBox->currentText(); }

void CMeterBridgeWindow::SetMeterTypeText(const QString& text)
{
    // An unknown text leaves the choice as it is, but the current type is still applied to the
    // meters.
    const int index = m_meterTypeBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_meterTypeBox->setCurrentIndex(index);
    MeterTypeMenuSelect(m_meterTypeBox->currentIndex());
}

CMeterReceiver* CMeterBridgeWindow::SharedMeterReceiver() { return s_receiver; }

int CMeterBridgeWindow::BridgeCount() { return s_bridgeCount; }

int CMeterBridgeWindow::VisibleBridgeCount() { return s_visibleCount; }

// Affects only bridges built afterwards, since the constructor reads both values.
void CMeterBridgeWindow::SetLink(CMixerRegistry* registry, std::uint32_t queueId)
{
    s_registry = registry;
    s_queueId = queueId;
}

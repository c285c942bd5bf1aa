#include "Brevint/common/CProgressWidget.h"

#include "Brevint/mainwindow/MainWidget.h"
#include "Brevint/common/ShortenedNames.h"
#include "Brevint/common/TextureBackground.h"
#include "link/CProjectEvent.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace
{
const QByteArray kFirstLabel = QByteArrayLiteral("Please wait...");
const QByteArray kResetLabel = QByteArrayLiteral("Work in Progress");
const QString kCancel = QStringLiteral("Cancel");

// Longer than a line of a tip holds.
constexpr qsizetype kLongRun = 30;

// Narrow texts are Latin-1, one byte per character.
QString FromNarrow(const QByteArray& text) { return QString::fromLatin1(text); }
QByteArray Narrow(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }
} // namespace

CProgressUpdateEvent::CProgressUpdateEvent(ECode code, QByteArray text, float percent, bool flag)
    : QEvent(QEvent::Type(kBaseType + code))
    , m_text(std::move(text))
    , m_percent(percent)
    , m_flag(flag)
{
}

CProgressWidget::CProgressWidget(QWidget* parent, bool noWait)
    : QWidget(parent, Qt::Dialog)
    , m_cancelButton(new QPushButton(kCancel))
    , m_bar(new QProgressBar)
    , m_label(new QLabel)
    , m_barRow(new QWidget(this))
    , m_buttonRow(new QWidget(this))
    , m_noWait(noWait)
    , m_postedLabel(kFirstLabel)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Work in progress..."));
    setFixedSize(300, 140);
    SetStripTextureBackground(*this);

    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(7, 7, 7, 7);
    // The window's size is fixed; a long end text (a time-out's) wraps
    // instead of being cut off, and a long name in it is shortened.
    m_label->setWordWrap(true);
    mainLayout->addWidget(m_label);

    auto* barLayout = new QHBoxLayout(m_barRow);
    barLayout->addSpacing(5);
    barLayout->addWidget(m_bar);
    barLayout->addSpacing(5);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    mainLayout->addWidget(m_barRow);

    auto* buttonLayout = new QHBoxLayout(m_buttonRow);
    buttonLayout->addStretch(50);
    buttonLayout->addWidget(m_cancelButton);
    // Neither default nor auto-default: Return must reach the window, which
    // ignores it below 99 %, instead of clicking Cancel in the middle of a job.
    m_cancelButton->setDefault(false);
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &CProgressWidget::cancelPressed);
    mainLayout->addWidget(m_buttonRow);
    // The rows take their places in the fixed size now, so the label's room
    // is known before the window is first shown.
    mainLayout->activate();
    SetStatusLine(FromNarrow(kFirstLabel));
    m_label->installEventFilter(this);
}

CProgressWidget::~CProgressWidget() = default;

void CProgressWidget::Reset()
{
    // A reset dropped by a cancelled window changes nothing shown.
    ForgetPosted();
    Post(new CProgressUpdateEvent(CProgressUpdateEvent::kReset));
}

void CProgressWidget::Show(bool show)
{
    if (show) {
        m_cancelled = false;
        // The updates dropped while the window was cancelled may differ
        // from what was posted.
        ForgetPosted();
    }
    Post(new CProgressUpdateEvent(CProgressUpdateEvent::kShow, {}, 0.0f, show));
}

void CProgressWidget::ForgetPosted()
{
    std::lock_guard lock(m_postMutex);
    m_postedStep = -1;
    m_postedLabel.reset();
    // Changes posted from here on come after the reset: none is folded
    // into one posted before it.
    m_waitingLabel = nullptr;
    m_waitingProgress = nullptr;
}

void CProgressWidget::PostLatest(CProgressUpdateEvent::ECode code, const QByteArray& text, float percent)
{
    CProgressUpdateEvent*& waiting = code == CProgressUpdateEvent::kLabel ? m_waitingLabel : m_waitingProgress;
    if (waiting) {
        waiting->SetText(text);
        waiting->SetPercent(percent);
        return;
    }
    waiting = new CProgressUpdateEvent(code, text, percent);
    Post(waiting);
}

void CProgressWidget::SetCaption(const std::string& text)
{
    Post(new CProgressUpdateEvent(CProgressUpdateEvent::kCaption, Narrow(text)));
    Pump();
}

void CProgressWidget::SetProgress(float percent)
{
    const int step = int(percent);
    bool posted = false;
    {
        std::lock_guard lock(m_postMutex);
        if (m_postedStep != step || percent == 100.0f) {
            m_postedStep = step;
            PostLatest(CProgressUpdateEvent::kProgress, {}, percent);
            posted = true;
        }
    }
    if (posted)
        Pump();
    if (m_autoHide && step == 100)
        HideWindow();
    if (m_noWait && step == 100 && !m_completionPosted.exchange(true)) {
        HideWindow();
        PostFirmwareUpdateDone();
    }
}

void CProgressWidget::SetLabel(const std::string& text)
{
    const QByteArray label = Narrow(text);
    {
        std::lock_guard lock(m_postMutex);
        if (label == m_postedLabel)
            return;
        m_postedLabel = label;
        PostLatest(CProgressUpdateEvent::kLabel, label, 0.0f);
    }
    Pump();
}

void CProgressWidget::setLabelText(const std::string& text)
{
    {
        std::lock_guard lock(m_postMutex);
        m_postedLabel = Narrow(text);
        PostLatest(CProgressUpdateEvent::kLabel, *m_postedLabel, 0.0f);
    }
    Pump();
}

// Posted like every other change, so a job on the event-queue thread never
// touches the button, and the texts keep the order of the calls.
void CProgressWidget::SetButtonText(const std::string& text)
{
    Post(new CProgressUpdateEvent(CProgressUpdateEvent::kButtonText, Narrow(text)));
    Pump();
}

void CProgressWidget::EnableCancel(bool enable)
{
    Post(new CProgressUpdateEvent(CProgressUpdateEvent::kEnableCancel, {}, 0.0f, enable));
    Pump();
}

bool CProgressWidget::IsCancelled() { return m_cancelled; }

// A modal window asks for the activation as it shows, and the window system
// only grants it once the window is mapped. A short job hides the window
// before that: the request would still be made once the mapping is reported,
// and leave this hidden window the active one, with every key going to it.
// Such a window gives up its native window, and the request with it; the
// next show makes a new one.
void CProgressWidget::setVisible(bool visible)
{
    const bool hiddenBeforeMapped = !visible && isVisible() && windowHandle() && !windowHandle()->isExposed();
    QWidget::setVisible(visible);
    if (hiddenBeforeMapped)
        destroy();
}

void CProgressWidget::cancelPressed()
{
    if (m_acknowledge) {
        HideWindow();
        m_acknowledge = false;
    }
    if (m_cancelEnabled) {
        const int step = m_bar->value();
        if (step < 100)
            m_cancelled = true;
        if (step >= 99)
            HideWindow();
    }
}

void CProgressWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        cancelPressed();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_cancelEnabled && m_bar->value() >= 99) {
            HideWindow();
        } else if (m_acknowledge) {
            HideWindow();
            m_acknowledge = false;
        }
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CProgressWidget::closeEvent(QCloseEvent* event)
{
    if (m_noWait) {
        event->ignore();
        return;
    }
    if (m_acknowledge)
        m_acknowledge = false;
    if (m_cancelEnabled) {
        const int step = m_bar->value();
        if (step < 100)
            m_cancelled = true;
        if (step >= 99)
            HideWindow();
    }
    event->accept();
}

void CProgressWidget::customEvent(QEvent* event)
{
    if (const auto* progressUpdate = dynamic_cast<const CProgressUpdateEvent*>(event)) {
        {
            // From here on a newer change is posted on its own.
            std::lock_guard lock(m_postMutex);
            if (event == m_waitingLabel)
                m_waitingLabel = nullptr;
            if (event == m_waitingProgress)
                m_waitingProgress = nullptr;
        }
        Apply(*progressUpdate);
        // Drawn with the next paint, however many updates arrive before it.
        update();
    }
}

void CProgressWidget::Apply(const CProgressUpdateEvent& update)
{
    const CProgressUpdateEvent::ECode code = update.Code();
    // A cancelled job's window still takes new labels, button texts and the hide.
    const bool passesCancel = code == CProgressUpdateEvent::kLabel || code == CProgressUpdateEvent::kButtonText ||
                              (code == CProgressUpdateEvent::kShow && !update.Flag());
    if (m_cancelled && !passesCancel)
        return;
    switch (code) {
    case CProgressUpdateEvent::kCaption:
        setWindowTitle(FromNarrow(update.Text()));
        break;
    case CProgressUpdateEvent::kLabel:
        SetStatusLine(FromNarrow(update.Text()));
        break;
    case CProgressUpdateEvent::kUnused:
        break;
    case CProgressUpdateEvent::kProgress:
        m_bar->setValue(int(update.Percent()));
        break;
    case CProgressUpdateEvent::kReset: {
        SetStatusLine(FromNarrow(kResetLabel));
        m_bar->setValue(0);
        m_cancelButton->setText(kCancel);
        m_cancelButton->setEnabled(true);
        m_acknowledge = false;
        m_cancelEnabled = true;
        m_cancelled = false;
        break;
    }
    case CProgressUpdateEvent::kEnableCancel:
        m_cancelEnabled = update.Flag();
        m_cancelButton->setEnabled(update.Flag());
        break;
    case CProgressUpdateEvent::kShow:
        // Each job's window opens over the window it belongs to.
        if (update.Flag())
            CentreOver(*this, parentWidget() ? parentWidget()->window() : MainWidget());
        setVisible(update.Flag());
        break;
    case CProgressUpdateEvent::kButtonText:
        m_cancelButton->setText(FromNarrow(update.Text()));
        break;
    }
}

void CProgressWidget::Post(CProgressUpdateEvent* event) { QCoreApplication::postEvent(this, event); }

// Lets the posted change show at once when the caller is the window's own
// thread; other threads have no event loop to pump.
void CProgressWidget::Pump()
{
    if (!m_noWait && OnOwnThread())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}

// From another thread the hide is posted like the other changes.
void CProgressWidget::HideWindow()
{
    if (!OnOwnThread()) {
        Post(new CProgressUpdateEvent(CProgressUpdateEvent::kShow, {}, 0.0f, false));
        return;
    }
    Pump();
    setVisible(false);
}

bool CProgressWidget::OnOwnThread() const { return QThread::currentThread() == thread(); }

// The application ends the firmware update on it.
void CProgressWidget::PostFirmwareUpdateDone()
{
    PostToApplication(new CProjectEvent(CProjectEvent::kFirmwareUpdateDone, QStringLiteral("FirmwareUpdateDone")));
}

void CProgressWidget::SetStatusLine(const QString& text)
{
    m_fullLabel = text;
    // Where the user reads the whole text, whatever the label has room for.
    m_label->setToolTip(text);
    setToolTip(text);
    m_label->setAccessibleName(text);
    FitStatusLine();
}

void CProgressWidget::FitStatusLine()
{
    const QFontMetrics metrics(m_label->font());
    m_label->setText(ShortenNamesToFit(m_fullLabel, metrics, m_label->contentsRect().width(), LabelLines()));
}

// The layout gives the label what it asks for as long as the other rows can
// shrink to their least heights; a text of these many lines never pushes
// them further.
int CProgressWidget::LabelLines() const
{
    const QMargins margins = layout()->contentsMargins();
    const int spacing = std::max(0, layout()->spacing());
    const int room = height() - margins.top() - margins.bottom() - m_barRow->minimumSizeHint().height() -
                     m_buttonRow->minimumSizeHint().height() - 2 * spacing;
    const int labelMargins = m_label->height() - m_label->contentsRect().height();
    return std::max(1, (room - labelMargins) / std::max(1, QFontMetrics(m_label->font()).lineSpacing()));
}

void CProgressWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Another font or style takes another room for the same text.
    if (layout() && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        layout()->activate();
        FitStatusLine();
    }
}

bool CProgressWidget::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        ShowWholeTextTip(static_cast<const QHelpEvent&>(*event), this);
        return true;
    }
    return QWidget::event(event);
}

bool CProgressWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::ToolTip) {
        ShowWholeTextTip(static_cast<const QHelpEvent&>(*event), m_label);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A tip wraps at blanks only, and only once it is wider than the screen: a
// long name would run off it.
void CProgressWidget::ShowWholeTextTip(const QHelpEvent& help, QWidget* over)
{
    const auto tooLong = [](const QString& word) { return word.size() > kLongRun; };
    QToolTip::showText(help.globalPos(), WithBreaksInWords(m_fullLabel, tooLong), over);
}

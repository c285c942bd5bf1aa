// The routing screen on a real X display (Xvfb), reached as the program
// reaches it, through the main window.
//
//   routing_screen --screenshot FILE.png
//       connects nodes and a collapsed group, then saves what the display
//       shows of the screen.
//   routing_screen --await-drag FILE
//       writes "x1 y1 x2 y2" (global centres of two nodes) to FILE, then
//       waits, at most 60 s, until a real mouse drag has connected the
//       first to the second. Exit code 0 once connected, when the drag line
//       was seen following the pointer on the way.

#include "Brevint/app/CBVTParmFactory.h"
#include "Brevint/common/CBVTStyle.h"
#include "Brevint/mainwindow/CMainWindow.h"
#include "Brevint/routing/CRoutingNode.h"
#include "Brevint/routing/CRoutingNodeGroup.h"
#include "Brevint/routing/CRoutingObject.h"
#include "Brevint/routing/CRoutingScreen.h"
#include "Brevint/app/StartupResources.h"
#include "OWidgets/CExpansionButton.h"
#include "OWidgets/WidgetResources.h"
#include "core/CParmRegistry.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <optional>

namespace
{
constexpr int kPollMilliseconds = 50;
constexpr int kLimitMilliseconds = 60'000;

CRoutingNodeGroup* Group(CRoutingScreen& screen, int box, bool upper, int group)
{
    const CRoutingObject* routingBox = screen.RoutingBoxes().at(box);
    return (upper ? routingBox->UpperGroups() : routingBox->LowerGroups()).at(group);
}

// Calls `step` every 50 ms until it answers an exit code, or 1 once the limit
// has passed.
void PollThenQuit(const std::function<std::optional<int>()>& step)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [step, waited = 0]() mutable {
        waited += kPollMilliseconds;
        if (const std::optional<int> code = step())
            QCoreApplication::exit(*code);
        else if (waited > kLimitMilliseconds)
            QCoreApplication::exit(1);
    });
    timer->start(kPollMilliseconds);
}

bool IsShown(const CRoutingScreen& screen)
{
    return screen.windowHandle() && screen.windowHandle()->isExposed();
}

void Connect(CRoutingScreen& screen, CRoutingNode* source, CRoutingNode* target)
{
    screen.StartNodeDrag(source);
    screen.EndNodeDrag(target);
}

int Screenshot(CRoutingScreen& screen, const QString& file)
{
    bool connected = false;
    PollThenQuit([&]() -> std::optional<int> {
        if (!IsShown(screen))
            return std::nullopt;
        if (!connected) {
            connected = true;
            for (int i = 0; i < 8; ++i)
                Connect(screen, Group(screen, 1, false, 0)->Nodes()[i], Group(screen, 2, true, 0)->Nodes()[7 - i]);
            Connect(screen, Group(screen, 0, false, 2)->Nodes()[4], Group(screen, 1, true, 1)->Nodes()[2]);
            CRoutingNodeGroup* collapsed = Group(screen, 1, false, 2);
            collapsed->ExpansionButton()->click();
            Connect(screen, collapsed->GroupNode(), Group(screen, 2, true, 1)->Nodes()[0]);
            return std::nullopt;
        }
        const QRect area(screen.mapToGlobal(QPoint(0, 0)), screen.size());
        const QPixmap shot = screen.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        return !shot.isNull() && shot.save(file, "PNG") ? 0 : 1;
    });
    return QCoreApplication::exec();
}

int AwaitDrag(CRoutingScreen& screen, const QString& file)
{
    CRoutingNode* source = Group(screen, 1, false, 0)->Nodes()[0];
    CRoutingNode* target = Group(screen, 2, true, 0)->Nodes()[0];
    bool announced = false;
    bool lineMoved = false;
    PollThenQuit([&]() -> std::optional<int> {
        // The toolkit runs its own loop during the drag; timers still fire.
        if (screen.IsDragging() && screen.DragPoint() != screen.DragStart())
            lineMoved = true;
        if (!IsShown(screen))
            return std::nullopt;
        if (!announced) {
            const QPoint a = source->mapToGlobal(source->Centre());
            const QPoint b = target->mapToGlobal(target->Centre());
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly))
                return 1;
            out.write(QStringLiteral("%1 %2 %3 %4\n").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y()).toLatin1());
            announced = true;
        }
        if (!source->Connections().contains(target) || screen.IsDragging())
            return std::nullopt;
        return lineMoved ? 0 : 1;
    });
    return QCoreApplication::exec();
}
} // namespace

int main(int argc, char* argv[])
{
    NOrvant::InitWidgetResources();
    GetParmRegistry().InstallFactory(std::make_unique<CBVTParmFactory>());
    QApplication app(argc, argv);
    QApplication::setStyle(new CBVTStyle);
    InstallFontSubstitutions();
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: routing_screen --screenshot FILE.png | --await-drag FILE\n");
        return 2;
    }
    CMainWindow window;
    window.displayRoutingScreen();
    CRoutingScreen& screen = *window.routingScreen();
    const int result = arguments[1] == QLatin1String("--screenshot") ? Screenshot(screen, arguments[2])
                                                                     : AwaitDrag(screen, arguments[2]);
    screen.hide();
    return result;
}

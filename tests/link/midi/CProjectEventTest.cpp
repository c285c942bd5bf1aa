/*
 * Tests CProjectEvent and CMidiPortEvent as Qt events: their type numbers and accessors, and the
 * helpers that post them from a worker thread to the application object or to the main widget.
 * Catcher records each user-range event it receives, with the fields of whichever of the two
 * classes it is and the thread it arrived on. One Catcher acts as the main-widget receiver and
 * another as an event filter on the application. Posted events are seen only once sendPostedEvents
 * runs on the test thread.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <thread>
#include <vector>

#include "link/CMidiPortEvent.h"
#include "link/CProjectEvent.h"

namespace {

// Keeps what reaches it, with the thread it arrived on.
class Catcher : public QObject
{
public:
    // For an event of neither class, kind stays -1 and value stays 0.
    struct Caught
    {
        int type;
        int kind;
        int value;
        QString name;
        tToken token;
        std::thread::id thread;
    };
    bool event(QEvent* event) override
    {
        // Events outside QEvent::User to QEvent::MaxUser go to QObject's own handling.
        if (event->type() < QEvent::User || event->type() > QEvent::MaxUser)
            return QObject::event(event);
        Caught caught{event->type(), -1, 0, {}, kNoToken, std::this_thread::get_id()};
        if (auto* project = dynamic_cast<CProjectEvent*>(event)) {
            caught.kind = project->GetKind();
            caught.value = project->GetValue();
            caught.name = project->Name();
            caught.token = project->GetToken();
        } else if (auto* port = dynamic_cast<CMidiPortEvent*>(event)) {
            caught.kind = port->GetFirst();
            // Packs the port fields as direction times 100 plus device index, so direction 1 on
            // device 3 gives 103.
            caught.value = port->GetDirection() * 100 + port->GetDeviceIndex();
        }
        caught_.push_back(caught);
        return true;
    }
    // Installed on the application: only what is posted to the application itself.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // event returns true for user events, which stops them here; any other event passes on.
        if (watched == QCoreApplication::instance() && e->type() >= QEvent::User && e->type() <= QEvent::MaxUser)
            return event(e);
        return false;
    }
    std::vector<Caught> caught_;
};

} // namespace

TEST(CProjectEvent, TypeIsThousandPlusKind)
{
    CProjectEvent event(CProjectEvent::kPollingChange, "PollingChangeEvent", 200, 3);
    // The kind is 18, so the type is 1000 plus 18, which is 1018.
    EXPECT_EQ(event.type(), 1018);
    EXPECT_EQ(event.GetKind(), 18);
    EXPECT_EQ(event.GetValue(), 200);
    EXPECT_EQ(event.GetToken(), 3);
    event.SetToken(5);
    EXPECT_EQ(event.GetToken(), 5);
    QString name = event.Name();
    name += "x";
    EXPECT_EQ(event.Name(), "PollingChangeEvent") << "Name gives a copy";
    // Made without a token argument, the event's token is -1.
    EXPECT_EQ(CProjectEvent(CProjectEvent::kFirmwareUpdateDone, "FirmwareUpdateDone").GetToken(), -1);

    CMidiPortEvent port(0, 1, 4);
    // 1019 follows the same 1000-plus-kind numbering.
    EXPECT_EQ(port.type(), 1019);
    EXPECT_EQ(port.GetFirst(), 0);
    EXPECT_EQ(port.GetDirection(), 1);
    EXPECT_EQ(port.GetDeviceIndex(), 4);
}

TEST(CProjectEvent, PostedFromWorkersArriveOnTheUserInterfaceThread)
{
    int argc = 1;
    char name[] = "events";
    char* argv[] = {name, nullptr};
    // QCoreApplication keeps references to argc and argv, so both must outlive application, which
    // they do as locals declared before it.
    QCoreApplication application(argc, argv);
    Catcher mainWidget;
    Catcher applicationCatcher;
    application.installEventFilter(&applicationCatcher);
    SetMainWidgetReceiver(&mainWidget);

    std::thread worker([] {
        auto* event = new CProjectEvent(CProjectEvent::kCardInfoDone, "GotAllCFInfo", 0);
        event->SetToken(2);
        PostToApplication(event);
        PostToApplication(new CMidiPortEvent(0, 1, 3));
        PostToMainWidget(new CProjectEvent(CProjectEvent::kMtcInput, "StopMTCInput", 0));
    });
    // Joining first ensures all three posts are queued before the check. sendPostedEvents then
    // delivers them on this thread.
    worker.join();
    EXPECT_TRUE(mainWidget.caught_.empty()) << "nothing is delivered on the worker";
    QCoreApplication::sendPostedEvents();

    ASSERT_EQ(applicationCatcher.caught_.size(), 2u);
    EXPECT_EQ(applicationCatcher.caught_[0].type, 1011);
    EXPECT_EQ(applicationCatcher.caught_[0].name, "GotAllCFInfo");
    EXPECT_EQ(applicationCatcher.caught_[0].token, 2);
    EXPECT_EQ(applicationCatcher.caught_[0].thread, std::this_thread::get_id());
    EXPECT_EQ(applicationCatcher.caught_[1].type, 1019);
    // 103 is direction 1 times 100 plus device 3.
    EXPECT_EQ(applicationCatcher.caught_[1].value, 103);
    ASSERT_EQ(mainWidget.caught_.size(), 1u);
    // 1015 is 1000 plus the kind of kMtcInput. The event was posted without a token, so its token
    // is kNoToken.
    EXPECT_EQ(mainWidget.caught_[0].type, 1015);
    EXPECT_EQ(mainWidget.caught_[0].value, 0);
    EXPECT_EQ(mainWidget.caught_[0].token, kNoToken);

    // Without a main widget the event is dropped, not leaked.
    SetMainWidgetReceiver(nullptr);
    PostToMainWidget(new CProjectEvent(CProjectEvent::kArchiveListChanged, "Backupdone"));
    QCoreApplication::sendPostedEvents();
    // The count stays at one, so the event never reached mainWidget.
    EXPECT_EQ(mainWidget.caught_.size(), 1u);
    application.removeEventFilter(&applicationCatcher);
}

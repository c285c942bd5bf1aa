#include <QApplication>
#include <QLabel>

// Placeholder until the application object exists: it only says so.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("ORVANT Deskhand is being built: the application window is not here yet."));
    label.setWindowTitle(QStringLiteral("Brevint"));
    label.setMargin(24);
    label.show();
    return app.exec();
}

// A plain window standing in for a file manager during the end-to-end scenarios: it offers
// the file named by its first argument as a text/uri-list drag once pressed, prints its
// window id when shown, and prints how the drag ended ("drag ended <action>").
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QRasterWindow>
#include <QTextStream>
#include <QUrl>

namespace {

class FileDragWindow : public QRasterWindow {
public:
    explicit FileDragWindow(QUrl file) : m_file(std::move(file)) {}

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls({m_file});
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        QTextStream(stdout) << "drag ended " << int(action) << Qt::endl;
    }

private:
    QUrl m_file;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    FileDragWindow window(QUrl::fromLocalFile(app.arguments().value(1)));
    window.setTitle(QStringLiteral("Pinora test file source"));
    // Beside the main window, which opens at the top left of the screen.
    window.setGeometry(1000, 100, 200, 200);
    window.show();
    QTextStream(stdout) << "window " << window.winId() << Qt::endl;
    return app.exec();
}

// A plain window with one text field, standing in for "the application the user was in"
// during the end-to-end scenarios: it prints its window id once shown, and writes every
// change of its text to the file named by its first argument.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString path = app.arguments().value(1);
    QLineEdit field;
    field.setObjectName(QStringLiteral("field"));
    field.setWindowTitle(QStringLiteral("Pinora test window"));
    field.resize(400, 60);
    field.move(700, 600);
    QObject::connect(&field, &QLineEdit::textChanged, [path](const QString& text) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    });
    field.show();
    QTextStream(stdout) << "window " << field.winId() << Qt::endl;
    return app.exec();
}

#include "toolkit/controls/AllBlue.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelto"));
    AllBlue::install();  // every table, list and tree draws its selection the program's way
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kelto"));
    window.resize(900, 600);
    window.show();
    return app.exec();
}

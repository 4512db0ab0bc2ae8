// Labels, alerts and tooltips given a text that looks like markup naming a named pipe nobody
// writes to: the text shows as written and the pipe is never opened (a reader would hold the
// window's thread for ever). The program's own markup, asked for as such, still draws.
#include "platform/KTPlainLabels.h"
#include "platform/testing/KTTestFileWatch.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>

namespace {

QLabel* shownToolTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return qobject_cast<QLabel*>(w);
    return nullptr;
}

}  // namespace

TEST(PlainLabels, TextsThatLookLikeMarkupShowAsWrittenAndReadNoFile)
{
    KTPlainLabels::install();
    QTemporaryDir dir;
    KTTestFileWatch pipe(dir.filePath(QStringLiteral("pipe")), KTTestFileWatch::Make::Pipe);
    ASSERT_TRUE(pipe.isValid());
    const QString pipePath = pipe.path();
    const QStringList texts = {
        QStringLiteral("<img src='%1'> Orders").arg(pipePath),
        QStringLiteral("<body background='%1'>Orders</body>").arg(pipePath),
        QStringLiteral("<p style=\"background-image: url('file://%1')\">Orders</p>").arg(pipePath),
    };
    struct Surface {
        const char* name;
        std::function<QLabel*(const QString&, QWidget*)> show;
    };
    const Surface surfaces[] = {
        {"label",
         [](const QString& text, QWidget* window) {
             auto* label = new QLabel(text, window);
             label->adjustSize();
             return label;
         }},
        {"alert",
         [](const QString& text, QWidget* window) {
             auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete"), text, QMessageBox::Ok, window);
             box->setInformativeText(text);
             box->setAttribute(Qt::WA_DeleteOnClose);
             box->show();
             EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))->textFormat(), Qt::PlainText);
             return box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
         }},
        {"tooltip",
         [](const QString& text, QWidget* window) {
             QToolTip::showText(window->mapToGlobal(QPoint(10, 10)), text, window);
             return shownToolTip();
         }},
    };
    QWidget window;
    window.resize(300, 200);
    window.show();
    for (const Surface& surface : surfaces)
        for (const QString& text : texts) {
            QLabel* label = surface.show(text, &window);
            ASSERT_NE(label, nullptr) << surface.name;
            (void)label->grab();
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << surface.name;
            EXPECT_EQ(label->text(), text) << surface.name;
            QToolTip::hideText();
        }
    EXPECT_FALSE(pipe.opened());

    // The program's own markup, asked for, is drawn as markup.
    QLabel own(QStringLiteral("<b>Field Options</b>"), &window);
    own.setTextFormat(Qt::RichText);
    own.adjustSize();
    EXPECT_EQ(own.textFormat(), Qt::RichText);
    EXPECT_LT(own.sizeHint().width(), QLabel(QStringLiteral("<b>Field Options</b>")).sizeHint().width());
}

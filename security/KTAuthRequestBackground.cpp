/*
 * Covers a widget's area with a request for a user name and password and hands the entries to its
 * delegate. layoutFor works out the text positions from the widget's size, and both paintEvent and
 * layoutControls use it, so the drawn labels and the real fields stay in line. OK leaves the
 * overlay up while setChecking can lock the entries; Cancel tells the delegate and then takes the
 * overlay away.
 */
#include "security/KTAuthRequestBackground.h"

#include "security/DVAuthenticationController.h"
#include "security/KTAuthRequestButton.h"
#include "toolkit/controls/NSString_Etching.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

namespace {

QFont systemFont(double points, bool bold = false)
{
    QFont font;
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

const QColor kEtch = QColor::fromRgbF(0, 0, 0, 0.45);

// Where the texts go: computed the same way for drawing and for placing the controls.
struct Layout {
    QRectF title;
    QPointF message, userLabel, passwordLabel;
    double usernameWidth = 0, passwordWidth = 0;
};

// Stacks the texts downward from 66 above the middle. In bounds of 600 by 400 with a title of 300
// by 16, the title starts at (150, 134) and the message at 134 + 16 + 3 = 153. A message 32 high
// puts the user label at 190, and a label 16 high puts the password label at 220. Everything is
// measured in the bold 13-point font, so changing a font in paintEvent alone moves nothing here.
Layout layoutFor(const QRectF& bounds)
{
    const QFontMetricsF bold(systemFont(13, true));
    Layout l;
    const QSizeF title = bold.size(0, KTAuthRequestBackground::titleText());
    const double tx = bounds.x() + bounds.width() / 2 - title.width() / 2;
    const double ty = bounds.y() + bounds.height() / 2 - 66;
    l.title = QRectF(QPointF(tx, ty), title);
    const double my = ty + title.height() + 3;
    l.message = QPointF(tx, my);
    const QSizeF message = bold.size(0, KTAuthRequestBackground::messageText());
    const double uy = my + message.height() + 5;
    l.userLabel = QPointF(tx, uy);
    const QSizeF user = bold.size(0, QObject::tr("Username:"));
    const double py = uy + user.height() + 14;
    l.passwordLabel = QPointF(tx, py);
    l.usernameWidth = user.width();
    l.passwordWidth = bold.size(0, QObject::tr("Password:")).width();
    return l;
}

}  // namespace

QString KTAuthRequestBackground::titleText() { return tr("You are not permitted to perform that action"); }

// The line break matters twice: layoutFor measures the height of both lines, and paintEvent splits
// the text there.
QString KTAuthRequestBackground::messageText()
{
    return tr("Please enter the username and password of an admin\nor a more privileged user to continue.");
}

KTAuthRequestBackground::KTAuthRequestBackground(const QRect& frame, DVAuthenticationController* delegate, QWidget* parent)
    : QWidget(parent)
    , delegate_(delegate)
{
    setGeometry(frame);
    setAutoFillBackground(false);
    // Qt then does not clear the background first, so paintEvent has to fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Only the size lasts: layoutControls moves both buttons but never resizes them.
    ok_ = new KTAuthRequestButton(QRect(200, 250, 73, 26), this);
    ok_->setTitle(tr("OK"));
    ok_->setAction([this](KTAuthRequestButton* b) { okButton(b); });
    cancel_ = new KTAuthRequestButton(QRect(122, 250, 73, 26), this);
    cancel_->setTitle(tr("Cancel"));
    cancel_->setAction([this](KTAuthRequestButton* b) { cancelButton(b); });
    username_ = new QLineEdit(this);
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    for (QLineEdit* field : {username_, password_}) {
        // The height of 22 is read back by layoutControls; the position and width are replaced
        // there.
        field->setGeometry(0, 0, 10, 22);
        field->setFont(systemFont(13));
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (ok_->isEnabled())
                okButton(ok_);
        });
    }
    username_->setAccessibleName(tr("Username"));
    password_->setAccessibleName(tr("Password"));
    // Qt holds back a hidden widget's resize event, so the first placing is done here, once all
    // four controls exist.
    layoutControls();
}

void KTAuthRequestBackground::okButton(KTAuthRequestButton*)
{
    // The button is disabled while a check runs, so the same entries are not sent twice.
    if (!delegate_ || !ok_->isEnabled())
        return;
    delegate_->authRequestDidOKWithUsername(username_->text(), password_->text());
}

void KTAuthRequestBackground::setChecking(bool checking)
{
    ok_->setTitle(checking ? tr("Checking…") : tr("OK"));
    // Cancel is left out, so the user can still leave during a check. The typed texts stay for
    // another try.
    for (QWidget* w : {static_cast<QWidget*>(ok_), static_cast<QWidget*>(username_), static_cast<QWidget*>(password_)})
        w->setEnabled(!checking);
    checking ? setCursor(Qt::BusyCursor) : unsetCursor();
}

void KTAuthRequestBackground::cancelButton(KTAuthRequestButton*)
{
    if (delegate_)
        delegate_->authRequestDidCancel();
    removeSelf();
}

void KTAuthRequestBackground::removeSelf()
{
    // The typed password goes with the overlay.
    password_->clear();
    hide();
    // Deletion waits for the event loop, because this can run inside the action of the Cancel
    // button, a child of this widget.
    deleteLater();
}

void KTAuthRequestBackground::resizeEvent(QResizeEvent*) { layoutControls(); }

void KTAuthRequestBackground::showEvent(QShowEvent*) { layoutControls(); }

// With the title from x 150 to 450 and a user label 70 wide, the name field starts at 150 + 70 + 5
// = 225 and is 225 wide, ending at the title's edge. With the password label at y 220, OK goes to
// (377, 250) and Cancel to (296, 250), 8 apart.
void KTAuthRequestBackground::layoutControls()
{
    const Layout l = layoutFor(rect());
    const double tw = l.title.width();
    const int fieldHeight = username_->height();
    username_->setGeometry(int(l.title.x() + l.usernameWidth + 5), int(l.userLabel.y() - 2),
                           int(tw - l.usernameWidth - 5), fieldHeight);
    password_->setGeometry(username_->x(), int(l.passwordLabel.y() - 2), int(tw - l.passwordWidth - 5), fieldHeight);
    // Both buttons sit under the password field, OK at the right edge of the title.
    const double py = l.passwordLabel.y();
    ok_->move(int(l.title.right() - ok_->width()), int(py + ok_->height() + 4));
    cancel_->move(int(l.title.right() - cancel_->width() - ok_->width() - 8), int(py + cancel_->height() + 4));
}

void KTAuthRequestBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(0.2, 0.2, 0.2));
    gradient.setColorAt(1, QColor::fromRgbF(0.5, 0.5, 0.5));
    p.fillRect(rect(), gradient);
    const Layout l = layoutFor(rect());
    NSString_Etching::drawAtPoint(p, titleText(), l.title.topLeft(), Qt::white, kEtch, systemFont(13, true));
    const QStringList lines = messageText().split(QLatin1Char('\n'));
    const QFont small = systemFont(11);
    const double lineHeight = QFontMetricsF(small).lineSpacing();
    // Each line sits one line spacing of the small font lower: with a spacing of 14, a message at
    // y 153 has its second line at 167.
    for (int i = 0; i < lines.size(); ++i)
        NSString_Etching::drawAtPoint(p, lines[i], l.message + QPointF(0, i * lineHeight), Qt::white, kEtch, small);
    NSString_Etching::drawAtPoint(p, tr("Username:"), l.userLabel, Qt::white, kEtch, systemFont(13));
    NSString_Etching::drawAtPoint(p, tr("Password:"), l.passwordLabel, Qt::white, kEtch, systemFont(13));
}

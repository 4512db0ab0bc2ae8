#include "forms/simple/DVSimpleFormDesign.h"

#include "core/data/KTDocumentServices.h"
#include "forms/simple/FDSCanvas.h"
#include "platform/KTEnvironment.h"

#include <QMessageBox>

namespace {
const QString kName = QStringLiteral("Name");
}

DVSimpleFormDesign::DVSimpleFormDesign(const KTList& forms, KTDatabase* database, QWidget* window,
                                       const QString& name, QObject* parent)
    : QObject(parent)
    , forms_(forms)
    , database_(database)
    , window_(window)
    , canvas_(new FDSCanvas)
{
    canvas_->resize(640, 480);
    canvas_->setDatabase(database);
    canvas_->setProperty("identifier", QString::fromLatin1(kTabType));
    if (name.isEmpty())
        return;
    firstTime_ = false;
    KTDict record;
    for (int i = 0; forms_ && i < forms_.count(); ++i)
        if (forms_.dictAt(i).string(kName) == name) {
            record = forms_.dictAt(i);
            break;
        }
    if (record.isNull())
        return;
    if (!record.boolValue(QStringLiteral("Is Simple"))) {
        advanced_ = true;
        if (window_) {
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Advanced Form"),
                                        QStringLiteral("This form was created in advanced mode. It cannot be edited in simple mode"),
                                        QMessageBox::Ok, window_);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        }
    }
    canvas_->setDictionary(record);
}

DVSimpleFormDesign* DVSimpleFormDesign::open(KTDocumentServices* document, const QString& name)
{
    if (!document)
        return nullptr;
    return new DVSimpleFormDesign(document->forms(), document->database(), document->mainWindow(), name);
}

QWidget* DVSimpleFormDesign::view() const { return canvas_; }

bool DVSimpleFormDesign::replaceRecordNamed(const QString& name)
{
    if (advanced_ || !forms_)
        return false;
    for (int i = 0; i < forms_.count(); ++i)
        if (forms_.dictAt(i).string(kName) == name) {
            const KTDict record = canvas_->dictionary();
            if (!forms_.dictAt(i).isSame(record))
                forms_.replace(i, record);
            return true;
        }
    return false;
}

bool DVSimpleFormDesign::closeAskForName(const QString& name, const QString& table, bool autoGenerate)
{
    Q_UNUSED(autoGenerate);  // nothing is generated in simple mode yet
    bool taken = false;
    for (int i = 0; forms_ && i < forms_.count(); ++i)
        if (forms_.dictAt(i).string(kName) == name && name != canvas_->name())
            taken = true;
    if (name.isEmpty() || taken) {
        KTEnvironment::beep();
        return false;
    }
    if (firstTime_) {
        canvas_->setName(name);
        canvas_->setContentTable(table);
        if (forms_)
            forms_.append(canvas_->dictionary());
    } else {
        const QString old = canvas_->name();
        canvas_->setName(name);
        canvas_->setContentTable(table);
        replaceRecordNamed(old);
    }
    firstTime_ = false;
    emit formsChanged();
    return true;
}

void DVSimpleFormDesign::cleanUp()
{
    if (replaceRecordNamed(canvas_->name()))
        emit formsChanged();
}

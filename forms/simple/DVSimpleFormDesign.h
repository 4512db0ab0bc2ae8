#pragma once
// The simple form designer's controller: it opens a stored simple form (or a new one) on the
// simple canvas, names new forms and renames them through its name panel, and commits the form
// into the document's form list at every clean-up. A form made by the full designer is shown but
// never written back. Names are checked as the full designer checks them: never empty, never
// the name of another stored form.
//
// The document's form commands open the full designer; this one is opened by open().

#include "platform/KTDict.h"
#include "platform/KTList.h"

#include <QObject>
#include <QPointer>

class FDSCanvas;
class KTDatabase;
class KTDocumentServices;
class QWidget;

class DVSimpleFormDesign : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kTabType = "Form Design Simple";

    DVSimpleFormDesign(const KTList& forms, KTDatabase* database, QWidget* window, const QString& name,
                       QObject* parent = nullptr);
    static DVSimpleFormDesign* open(KTDocumentServices* document, const QString& name);

    FDSCanvas* canvas() const { return canvas_; }
    QWidget* view() const;
    bool firstTime() const { return firstTime_; }
    // The opened record was made by the full designer: it is never written back.
    bool isAdvanced() const { return advanced_; }

    // Closes the name panel with the typed name and table. Refused (beep, nothing changes) when
    // the name is empty or another stored form has it.
    bool closeAskForName(const QString& name, const QString& table, bool autoGenerate = false);
    // Writes the canvas's record over the stored record of its name.
    void cleanUp();

signals:
    // The form list changed (the source list reloads).
    void formsChanged();

private:
    bool replaceRecordNamed(const QString& name);

    KTList forms_;
    KTDatabase* database_ = nullptr;
    QPointer<QWidget> window_;
    FDSCanvas* canvas_ = nullptr;
    bool firstTime_ = true;
    bool advanced_ = false;
};

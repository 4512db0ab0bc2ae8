/*
 * Sets up a document whose database holds a Person table of three rows, and a form over that table
 * that starts without controls. Tests call add() to archive a control and append its entry to the
 * form, then makeView() to hand the database and the form to a new FEView. The view works on the
 * fixture's database pointer, so it has to be destroyed before the fixture; declaring it after the
 * fixture gives that order.
 */
#pragma once
// A document with a table of people and a form over it, for the form view tests.

#include "core/data/KTDatabase.h"
#include "document/MyDocument.h"
#include "core/tests/KTDatabaseTestSupport.h"
#include "forms/FormDefinition.h"
#include "forms/controls/FDControlCoder.h"
#include "forms/data/FEControl.h"
#include "forms/data/FEView.h"

#include <QApplication>
#include <functional>
#include <memory>

struct FormFixture {
    FormFixture()
    {
        doc.reset(MyDocument::initWithType(QStringLiteral("Kelto")));
        db = doc->database();
        KTDict design = KTDict{{QStringLiteral("Name"), QStringLiteral("Person")}};
        KTList fields = KTList::make();
        fields.append(KTDatabaseFixture::field(QStringLiteral("id"), QStringLiteral("Primary Key")));
        fields.append(KTDatabaseFixture::field(QStringLiteral("Name"), QStringLiteral("Text"),
                                               KTDict{{QStringLiteral("Not Null"), true}}));
        fields.append(KTDatabaseFixture::field(QStringLiteral("Age"), QStringLiteral("Number")));
        fields.append(KTDatabaseFixture::field(QStringLiteral("Member"), QStringLiteral("Yes/No")));
        fields.append(KTDatabaseFixture::field(
            QStringLiteral("Colour"), QStringLiteral("Options"),
            KTDict{{QStringLiteral("Options"), KTList::fromStrings({QStringLiteral("Red"), QStringLiteral("Green"),
                                                                     QStringLiteral("Blue")})},
                   {QStringLiteral("Default"), QStringLiteral("Green")}}));
        fields.append(KTDatabaseFixture::field(QStringLiteral("Notes"), QStringLiteral("Text")));
        fields.append(KTDatabaseFixture::field(QStringLiteral("Friends"), QStringLiteral("Relationship")));
        design.set(QStringLiteral("Fields"), fields);
        db->createTableFromDesign(design);
        doc->tables().append(design);
        // Ann's Member and Notes read as true and Bob's as false, while Cy's Age, Colour and Notes
        // are empty text, to show what a control does when its field has no value.
        db->executeQuery(QStringLiteral("INSERT INTO Person (id, Name, Age, Member, Colour, Notes, Friends) VALUES "
                                        "(1, 'Ann', '34', '1', 'Blue', 'Yes', ''), "
                                        "(2, 'Bob', '41', '0', 'Red', 'No', ''), "
                                        "(3, 'Cy', '', '1', '', '', '')"));
        form = FormDefinition::make();
        form.setName(QStringLiteral("People"));
        form.setContentTable(QStringLiteral("Person"));
        form.setCanvas(FormCanvasSettings::makeNew(QRectF(0, 0, 500, 400)));
        form.setControls({});
    }

    // Appends a control of a known class at a stored frame, with info keys; `setUp` gives the
    // control its attributes (titles, range) before it is archived.
    FormControlEntry add(const QString& className, const QRectF& frame, const KTDict& info, int springs = 36,
                         const std::function<void(QWidget*)>& setUp = {})
    {
        // This widget is deleted when add() returns; the one a view shows is built again from the
        // archived bytes.
        std::unique_ptr<QWidget> control(FDControlCoder::makeControl(className));
        if (setUp)
            setUp(control.get());
        FormControlEntry e = FormControlEntry::make();
        e.setClassName(className);
        e.setFrame(frame);
        e.setSpringsStruts(springs);
        e.setControlData(FDControlCoder::archiveControl(control.get()));
        ControlInfo i = ControlInfo::makeForNewControl();
        // Values go in as text, and keys that info does not name keep what makeForNewControl()
        // gave them.
        for (auto it = info.begin(); it != info.end(); ++it)
            i.setText(it.key(), it.value().toString());
        e.setInfo(i);
        QList<FormControlEntry> list = form.controls();
        list.append(e);
        form.setControls(list);
        return e;
    }

    // A view showing the form (not in a window unless placed).
    std::unique_ptr<FEView> makeView(QWidget* parent = nullptr)
    {
        // With a parent, the view must be destroyed first: a Qt parent deletes its children, and
        // the unique_ptr would then delete the view again.
        auto view = std::make_unique<FEView>(parent);
        view->setDatabase(db);
        view->setDictionary(form);
        return view;
    }

    // Returns "<no row>" when the query fails or finds nothing, so a missing row differs from an
    // empty cell: Age of id 3 gives "", Age of id 9 gives "<no row>".
    QString stored(const QString& field, int id)
    {
        const DBCursorRef c = db->executeQuery(
            QStringLiteral("SELECT \"%1\" FROM Person WHERE id=%2").arg(field).arg(id));
        return c && c->rowCount() ? c->rowAtIndex(0).stringAt(0) : QStringLiteral("<no row>");
    }

    std::unique_ptr<MyDocument> doc;
    KTDatabase* db = nullptr;
    FormDefinition form;
};

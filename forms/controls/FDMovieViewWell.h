#pragma once
// The form's movie well (archived as "RNMovieViewWell") for Audio and Video fields: plays the
// record's movie and takes a sound or film dropped on it. The form view holds the well's "t1":
// a drop is reported there and written into the record like any other edit. Its archive keeps
// "controllerVisible" and "preservesAspectRatio".

#include "forms/controls/FDFormControl.h"
#include "toolkit/controls/RNMovieViewWell.h"

class FDMovieViewWell : public RNMovieViewWell, public FDFormControl {
    Q_OBJECT
public:
    explicit FDMovieViewWell(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    QString archivedClassName() const override { return QStringLiteral("RNMovieViewWell"); }
    void encodeWithCoder(KTDict& coder) const override;
    void initWithCoder(const KTDict& coder) override;

    int valueSetters() const override { return ObjectValue; }
    void setObjectValue(const QVariant& value) override { RNMovieViewWell::setObjectValue(value); }
    QVariant objectValue() const override { return RNMovieViewWell::objectValue(); }
    QString stringValue() const override { return QString(); }
    // Drops are reported through "t1", not through a target and action.
    bool answersTargetAction() const override { return false; }
};

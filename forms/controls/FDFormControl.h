#pragma once
// What every control that can be placed on a form answers, next to its own widget: the class
// name its archive carries, its archived attributes, its value as one object, options filled
// from a field, a formatter, and a target and action.
//
// Values. The live form gives a control its value through the first of dv_setObjectValue,
// setObjectValue and setStringValue that the control answers (valueSetters()), and reads it
// through the first of dv_objectValue, objectValue and stringValue. Pop-up buttons answer the
// dv_ pair with the title of their selected item.
//
// Actions. A control sends its action (KTTargetAction: a method of the target taking the
// sender) once per change the user made: a text field once per edit, however the edit ended.

#include "platform/KTDict.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class KTFormatter;
class QObject;
class QWidget;

class FDFormControl {
public:
    virtual ~FDFormControl();

    // The form control behind a widget, or nothing for any other widget.
    static FDFormControl* of(const QObject* object);

    virtual QWidget* widget() = 0;
    const QWidget* widget() const { return const_cast<FDFormControl*>(this)->widget(); }
    // The class name stored in the control's archive ("NSTextField", "RNFormDatePicker").
    virtual QString archivedClassName() const = 0;
    // The attributes of the control's own class (the coder adds frame, enabled state, tooltip,
    // font and control size for every control). Reading ignores keys it does not know; every
    // value read has been checked for its kind and bounded by the coder.
    virtual void encodeWithCoder(KTDict& coder) const;
    virtual void initWithCoder(const KTDict& coder);

    // ---- Values ----------------------------------------------------------------------------
    enum Setter { DvObjectValue = 1, ObjectValue = 2, StringValue = 4 };
    virtual int valueSetters() const { return ObjectValue | StringValue; }
    virtual void dv_setObjectValue(const QVariant& value);
    virtual QVariant dv_objectValue() const;
    virtual void setObjectValue(const QVariant& value) = 0;
    virtual QVariant objectValue() const = 0;
    virtual void setStringValue(const QString& text) { setObjectValue(text); }
    virtual QString stringValue() const;
    // The first setter answered; nil clears the control (setStringValue only takes text).
    void showValue(const QVariant& value);
    // Clears the control through the first setter answered.
    void clearValue();
    // The value for a write: dv_objectValue, else objectValue; stringValue only when allowed.
    // Nothing when none applies.
    std::optional<QVariant> valueForWrite(bool stringAllowed) const;

    // The titles a control that chooses among titles (a pop-up, a radio row, segments) offers:
    // its value is the title chosen. Empty for every other control.
    virtual QStringList choiceTitles() const { return {}; }
    // The field the control's value goes to takes numbers (a Number or a Yes/No field): a
    // control that chooses by position writes the position chosen.
    virtual void setTakesNumbers(bool) {}

    // Ends an edit under way in the control as leaving it does: what was typed or picked and
    // not yet sent is sent now (its action). Nothing for a control without such an edit.
    virtual void commitEditing() {}
    // Whether such an edit is under way: typed or picked and not yet sent.
    virtual bool isEditing() const { return false; }

    // ---- Options of an Options field -------------------------------------------------------
    virtual bool answersOptions() const { return false; }
    virtual void setOptions(const QStringList& options);

    // ---- Formatter of a Number or Date field ------------------------------------------------
    virtual bool answersFormatter() const { return false; }
    virtual void setFormatter(std::shared_ptr<KTFormatter> formatter);

    // What the field behind the control takes, said when text typed into the control cannot
    // be read ("“Birthday” takes a date, such as …"); controls that read typed text themselves
    // say it beside them.
    virtual void setRefusalLine(const QString& line);

    // ---- Target and action ------------------------------------------------------------------
    virtual bool answersTargetAction() const { return true; }
    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }
    QByteArray action() const { return action_; }
    void setAction(const QByteArray& action) { action_ = action; }
    // Sends the action to the target with the widget as sender; NO when nobody answered.
    bool sendAction();

    // The control's size class for its label's font: -1 when it has none, 0 regular, 1 small,
    // 2 mini.
    int controlSize() const { return controlSize_; }
    void setControlSize(int size);
    // The point size of the label font for a control size: the application's font for regular
    // (and for none), smaller for small and mini.
    static double fontSizeForControlSize(int size);

private:
    QPointer<QObject> target_;
    QByteArray action_;
    int controlSize_ = 0;
};

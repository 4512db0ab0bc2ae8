#pragma once
// The "Info" dictionary of one control of a stored form: its label, its bindings to fields of
// the content table, its name for scripts, its script action and its connections to other
// controls. Text values only. The handle shares the record: the designer, the live form and
// scripts all edit the dictionary held in the document's form.

#include "platform/KTDict.h"

#include <QString>

class ControlInfo {
public:
    static const QString UUID;                 // "UUID"
    static const QString LabelText;            // "Label Text"
    static const QString ValuePath;            // "Value Path"
    static const QString EnabledPath;          // "Enabled Path"
    static const QString VisiblePath;          // "Visible Path"
    static const QString TooltipPath;          // "Tooltip Path"
    static const QString ScriptBridgeName;     // "Script Bridge Name"
    static const QString ControlActionType;    // "Control Action Type": "Call" or "Run"
    static const QString ControlActionScript;  // "Control Action Script"
    static const QString Target;               // "Target"
    static const QString Action;               // "Action"
    static const QString OutletValue;          // "Outlet Value"
    static const QString OutletKey;            // "Outlet Key"

    static const QString ActionTypeCall;  // "Call"
    static const QString ActionTypeRun;   // "Run"
    static const QString DefaultLabel;    // "Label:"

    ControlInfo() = default;  // null handle
    explicit ControlInfo(const KTDict& record) : d_(record) {}
    static ControlInfo make() { return ControlInfo(KTDict::make()); }
    // A new placed control's info: a fresh UUID, "Label:", and "Call".
    static ControlInfo makeForNewControl();

    bool isNull() const { return d_.isNull(); }
    KTDict record() const { return d_; }

    // The value of a key as text (no text for a missing key or a value that is not text).
    QString text(const QString& key) const;
    // Stores the text; a null text removes the key.
    void setText(const QString& key, const QString& value);
    bool has(const QString& key) const { return d_.contains(key); }

    QString uuid() const { return text(UUID); }
    QString labelText() const { return text(LabelText); }
    QString valuePath() const { return text(ValuePath); }
    QString enabledPath() const { return text(EnabledPath); }
    QString visiblePath() const { return text(VisiblePath); }
    QString tooltipPath() const { return text(TooltipPath); }
    QString scriptBridgeName() const { return text(ScriptBridgeName); }
    QString controlActionType() const { return text(ControlActionType); }
    QString controlActionScript() const { return text(ControlActionScript); }
    QString target() const { return text(Target); }
    QString action() const { return text(Action); }
    QString outletValue() const { return text(OutletValue); }
    QString outletKey() const { return text(OutletKey); }

    // A placed control's identity: seconds since 2001-01-01 00:00 GMT with a fraction, a
    // hyphen, and a random non-negative integer.
    static QString makeUUID();

private:
    KTDict d_;
};

// Placed before every script a document runs. Scripts reach the document through
// window.KeltoController; these helpers are the ones forms and short scripts use.

var Tools = function() {};
Tools.ShowAlert = function (message) { window.KeltoController.knAlert__('', message); };
Tools.Log = function (message) { window.KeltoController.knLog_(message); };

var Form = function() {};
// The control of the running form whose script bridge name is name.
Form.ControlNamed = function (name) {
    return {
        name: name,
        value: function () { return window.KeltoController.knFormControlValue_(name); },
        setValue: function (value) { window.KeltoController.knFormSetControlValue__(name, value); },
        attribute: function (attribute) { return window.KeltoController.knFormGetControlAttribute__(name, attribute); },
        setAttribute: function (attribute, value) { window.KeltoController.knFormSetControlAttribute___(name, attribute, value); },
        frame: function () { return window.KeltoController.knFormControlFrame__(name, {}); },
        setFrame: function (rect) { window.KeltoController.knFormSetControlFrame__(name, rect); },
        isVisible: function () { return window.KeltoController.knFormIsControlVisible_(name); },
        setVisible: function (visible) { window.KeltoController.knFormSetControlVisibility__(name, visible); }
    };
};

// The document's data: its tables and their values.
var Data = function() {};
Data.table = function (name) { return window.KeltoController.knJSTableNamed_(name); };
Data.tableNames = function () { return window.KeltoController.knTableNames(); };
Data.fieldNames = function (table) { return window.KeltoController.knFieldNamesForTable_(table); };
Data.rowCount = function (table) { return window.KeltoController.knRowCountForTable_(table); };
Data.value = function (table, field, id) { return window.KeltoController.knDataValue___(table, field, id); };
Data.setValue = function (table, field, id, value) { window.KeltoController.knSetDataValue____(table, field, id, value); };
Data.addRow = function (table) { window.KeltoController.knAddRowAtEnd_(table); };
Data.removeRow = function (table, id) { window.KeltoController.knRemoveRowWithID__(table, id); };
Data.evaluate = function (text) { return window.KeltoController.knEvaluateFormula__('', text); };

// The document and its window.
var Document = function() {};
Document.save = function () { window.KeltoController.knSave(); };
Document.close = function (save) { window.KeltoController.knClose_(save); };
Document.printReport = function (name) { window.KeltoController.knPrintReport_(name); };
Document.runScript = function (name) { window.KeltoController.knRunScript_(name); };
Document.markAsChanged = function () { window.KeltoController.knMarkAsNeedingChanges(); };
Document.minimize = function () { window.KeltoController.knMinimize(); };
Document.zoom = function () { window.KeltoController.knZoom(); };

// The application.
var Kelto = function() {};
Kelto.version = function () { return window.KeltoController.knKeltoVersion(); };
Kelto.generateUUID = function () { return window.KeltoController.knGenerateUUID(); };
Kelto.preference = function (name) { return window.KeltoController.knGetPreference_(name); };
Kelto.setPreference = function (name, value) { return window.KeltoController.knSetPreference__(name, value); };
Kelto.beep = function () { window.KeltoController.knBeep_(''); };
Kelto.bringToFront = function () { window.KeltoController.knBringToFront(); };
Kelto.hide = function () { window.KeltoController.knHide(); };
Kelto.quit = function () { window.KeltoController.knQuit(); };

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

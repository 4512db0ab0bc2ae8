#pragma once
// Labels show their texts as written. A label, a tooltip or an alert whose text format is left
// to Qt reads any text that looks like markup as markup, and markup names pictures and
// backgrounds that Qt then reads from local files: a stored name, a value or a message that
// holds "<img src='/dev/zero'>" would make the window read without end, and a named pipe would
// block it for ever. install() sets every such label of the application to plain text before
// it is first laid out; a label of the program's own that carries markup says so with
// Qt::RichText and builds its text from escaped parts.

namespace KTPlainLabels {

// Watches the application's widgets from now on (once; later calls do nothing).
void install();

}  // namespace KTPlainLabels

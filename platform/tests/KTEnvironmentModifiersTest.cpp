// The modifier keys as the program reads them: Ctrl+Shift held together stand for Alt, which the
// desktop keeps for itself on a click.
#include "platform/KTEnvironment.h"

#include <gtest/gtest.h>

TEST(KTEnvironmentModifiers, CtrlShiftStandsForAlt)
{
    struct Case {
        Qt::KeyboardModifiers held;
        Qt::KeyboardModifiers read;
    };
    const Case cases[] = {
        {Qt::NoModifier, Qt::NoModifier},
        {Qt::AltModifier, Qt::AltModifier},
        {Qt::ControlModifier, Qt::ControlModifier},
        {Qt::ShiftModifier, Qt::ShiftModifier},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::AltModifier},
        {Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier, Qt::AltModifier | Qt::MetaModifier},
        {Qt::AltModifier | Qt::ShiftModifier, Qt::AltModifier | Qt::ShiftModifier},
    };
    for (const Case& c : cases) {
        KTEnvironment::setModifiersOverride([&] { return c.held; });
        EXPECT_EQ(KTEnvironment::modifiers(), c.read) << int(c.held);
    }
    KTEnvironment::setModifiersOverride({});
}

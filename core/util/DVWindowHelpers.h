#pragma once
// Placing windows, and the maker's web address.

#include <QString>

class QWidget;

// Centres the window (keeping its size) on the screen at that index of the screen list, the
// first screen being the main one; animated when asked. An index outside the list changes
// nothing.
void DVCenterWindow(QWidget* window, bool animate);
void DVCenterWindowOnScreen(QWidget* window, bool animate, int screenIndex);

// The base address of the maker's web site, without a trailing "/"; services append their
// paths to it. The setting "DVWebsiteURL" chooses it; without one it is an address that
// reaches nobody.
QString DVWebsiteURL();
